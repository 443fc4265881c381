// A simulated device for the display tests: the shared end-to-end device
// with its identity fixed (so that the neighbours and stations the daemon
// derives from it are known).
#pragma once

#include <string>

// By its path: this file has the shared one's name.
#include "../support/device.h"

namespace sstest {

using Settings = lxtest::Settings;

inline const std::string kW = "system:wlanSettings:wlanSettingTable:wlan0:";
inline const std::string kVap0 = "system:vapSettings:vapSettingTable:wlan0:vap0:";
inline const std::string kAcl = "system:accessControlSettings:wlanAccessControlLocalTable:wlan0:";

class Device : public lxtest::Device {
public:
    // `facts` are added to the device's fixed facts (monitor keys they
    // state stand over the daemon's own values).
    explicit Device(const Settings& facts = {});

    std::string one(const std::string& line) { return run(line + "\n"); }
};

// The date line of the time section, whose text changes with the clock,
// replaced by "<date>".
std::string mask_date(std::string text);
// The rest of every line that starts with `prefix` replaced by "#".
std::string mask_after(std::string text, const std::string& prefix);

}  // namespace sstest

// A simulated device for the display tests: a fresh root whose identity is
// fixed (so that the neighbours and stations the daemon derives from it are
// known), its daemon, and a store client of our own to set up state.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dbcom.h"
#include "harness.h"

namespace sstest {

using Settings = std::vector<std::pair<std::string, std::string>>;

inline const std::string kW = "system:wlanSettings:wlanSettingTable:wlan0:";
inline const std::string kVap0 = "system:vapSettings:vapSettingTable:wlan0:vap0:";
inline const std::string kAcl = "system:accessControlSettings:wlanAccessControlLocalTable:wlan0:";

class Device {
public:
    // `facts` are added to the device's fixed facts (monitor keys they
    // state stand over the daemon's own values).
    explicit Device(const Settings& facts = {});
    ~Device();

    // Set and save, as a device that was configured so.
    void put(const Settings& settings);
    // The text the device's encryption tool seals `plain` to.
    std::string seal(const std::string& plain);

    // The shell's output for `input` on a pipe.
    std::string run(const std::string& input);
    std::string one(const std::string& line) { return run(line + "\n"); }

    const lxtest::TempRoot& root() const { return root_; }
    lxtest::Daemon& daemon() { return *daemon_; }

private:
    lxtest::TempRoot root_;
    std::unique_ptr<lxtest::Daemon> daemon_;
    dbcom::HandlePtr h_;
};

// The date line of the time section, whose text changes with the clock,
// replaced by "<date>".
std::string mask_date(std::string text);
// The rest of every line that starts with `prefix` replaced by "#".
std::string mask_after(std::string text, const std::string& prefix);

}  // namespace sstest

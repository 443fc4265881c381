// The profile and bridge command tests' device: the shared end-to-end
// device, made from the product named in its manufacturing record. Cases are
// rows: what the device held, the line typed, the whole output, and what the
// daemon holds afterwards.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "device.h"

namespace sectest {

using Settings = lxtest::Settings;
using lxtest::usage;

inline const std::string kWlan = "system:wlanSettings:wlanSettingTable:wlan0:";
inline const std::string kVap0 = "system:vapSettings:vapSettingTable:wlan0:vap0:";
inline const std::string kSta = "system:staSettings:staSettingTable:wlan0:sta0:";
inline const std::string kWds0 = "system:wdsSettings:wdsSettingTable:wlan0:wds0:";
inline const std::string kSec1 = "config interface wlan 2.4GHz security-profile 1 ";
inline const std::string kStation = "config interface wlan 2.4GHz station-profile 1 ";
inline const std::string kBridge1 = "config interface wlan 2.4GHz wireless-bridge security-profile 1 ";

inline const Settings kClientMode = {{kWlan + "apMode", "5"}};

// The product named in the device's manufacturing record.
enum class Model { plain, kv530 };

class Device : public lxtest::Device {
public:
    explicit Device(Model model = Model::plain);
};

using Case = lxtest::CaseRow<Model>;

// Each case on a device of its own.
void run_cases(const std::vector<Case>& cases);

// Commands typed one after another on one device with the same setup: each
// prints the text paired with it, and nothing is stored.
void run_refusals(const Settings& setup, const std::vector<std::pair<std::string, std::string>>& lines,
                  Model model = Model::plain);

}  // namespace sectest

// The device of the service and MAC-list command tests: the shared test
// device with a longer shell time limit. Cases are rows: what the device
// held, the line typed, the whole output, and what the daemon holds
// afterwards.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "../support/device.h"

namespace svctest {

using lxtest::Settings;

inline const std::string kWlan = "system:wlanSettings:wlanSettingTable:wlan0:";
inline const Settings kClientMode = {{kWlan + "apMode", "5"}};
inline const std::string kClientRefusal = "error: parameter setting not allowed in client mode\n";

class Device : public lxtest::Device {
public:
    Device() : lxtest::Device(lxtest::with_product("", 60)) {}
    void stop_daemon() { daemon().stop(); }
};

using lxtest::usage;

using Case = lxtest::CaseRow<>;

// Each case on a device of its own.
void run_cases(const std::vector<Case>& cases);

// Every command refused alike, in one run on `d`.
void expect_all_refused(Device& d, const std::vector<std::string>& commands, const std::string& refusal);
// Each command alone and with "?" prints its usage: one run on a new device.
void expect_usages(const std::vector<std::pair<std::string, std::string>>& commands_and_usages);

}  // namespace svctest

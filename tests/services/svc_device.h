// The device of the service and MAC-list command tests: the shared test
// device with a longer shell time limit. Cases are rows: what the device
// held, the lines typed, the whole output, and what the daemon holds
// afterwards.
#pragma once

#include <optional>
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

struct Case {
    const char* why;
    Settings setup;
    std::string input;    // the lines typed, each ending in a newline
    std::string printed;  // the whole output
    Settings expect;      // what the daemon holds afterwards; none: nothing saved
};

// Each case on a device of its own.
void run_cases(const std::vector<Case>& cases);

// One shell run of every line on `d`: the output is each line's text in
// turn, and nothing is saved.
struct Line {
    std::string typed;
    std::string printed;
};
void expect_one_run(Device& d, const std::vector<Line>& lines);
// Every command refused alike, in one run on `d`.
void expect_all_refused(Device& d, const std::vector<std::string>& commands, const std::string& refusal);
// Each command alone and with "?" prints its usage: one run on a new device.
void expect_usages(const std::vector<std::pair<std::string, std::string>>& commands_and_usages);

}  // namespace svctest

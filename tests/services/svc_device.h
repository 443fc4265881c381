// A device for the service and MAC-list command tests: a fresh root made by
// mkroot, its daemon, a store client of the test's own to set up state and
// read back what the shell stored, and the shell run on it with piped input
// (no prompts: not a terminal). Cases are rows: what the device held, the
// lines typed, the whole output, and what the daemon holds afterwards.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dbcom.h"
#include "harness.h"

namespace svctest {

using Settings = std::vector<std::pair<std::string, std::string>>;

inline const std::string kWlan = "system:wlanSettings:wlanSettingTable:wlan0:";
inline const Settings kClientMode = {{kWlan + "apMode", "5"}};
inline const std::string kClientRefusal = "error: parameter setting not allowed in client mode\n";

class Device {
public:
    Device();

    std::string get(const std::string& key);
    // Set and save, as a device that was configured so.
    void put(const Settings& settings);
    std::string run(const std::string& input);
    std::string saved() const { return root_.read("var/config"); }
    // What the device's encryption tool opens a stored text to.
    std::string decrypt(const std::string& sealed) const;
    std::string log() const { return root_.read("var/log/messages"); }
    void stop_daemon() { daemon_.reset(); }

private:
    lxtest::TempRoot root_;
    std::optional<lxtest::Daemon> daemon_;
    dbcom::HandlePtr h_;
};

// What `help` prints for a usage text.
std::string usage(const std::string& text);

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

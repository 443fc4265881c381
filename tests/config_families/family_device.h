// A device for the command-family tests: a fresh root made by mkroot, its
// daemon, a store client of the test's own to set up state and read back
// what the shell stored, and the shell run on it with piped input. Cases
// are rows: what the device held, the line typed, the whole output, and
// what the daemon holds afterwards.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dbcom.h"
#include "harness.h"

namespace families {

using Settings = std::vector<std::pair<std::string, std::string>>;

inline const std::string kWlan = "system:wlanSettings:wlanSettingTable:wlan0:";
inline const std::string kBasic = "system:basicSettings:";

// The product whose manufacturing record the device carries.
enum class Model { plain, split_isolation };

class Device {
public:
    explicit Device(Model model = Model::plain);

    std::string get(const std::string& key);
    // Set and save, as a device that was configured so.
    void put(const Settings& settings);
    // The shell's output for `input` (no prompts: not a terminal).
    std::string run(const std::string& input);
    std::string saved() const { return root_.read("var/config"); }
    const lxtest::TempRoot& root() const { return root_; }

private:
    lxtest::TempRoot root_;
    std::optional<lxtest::Daemon> daemon_;
    dbcom::HandlePtr h_;
};

// What `help` prints for a usage text.
std::string usage(const std::string& text);

struct Case {
    const char* why;
    Settings setup;    // stored before the shell starts
    std::string line;  // typed in the top menu
    std::string out;   // the whole output
    Settings expect;   // held afterwards; none: the saved configuration is untouched
    Model model = Model::plain;
};

// Each case on a device of its own.
void run_cases(const std::vector<Case>& cases);

// Each command with no argument and with "?", in one shell run: both print
// the text paired with it.
void run_without_argument(const std::vector<std::pair<std::string, std::string>>& commands,
                          Model model = Model::plain);

}  // namespace families

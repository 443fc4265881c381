// A device for the profile and bridge command tests: a fresh root made by
// mkroot, its daemon, a store client of the test's own to set up state and
// read back what the shell stored, and the shell run on it with piped input.
// Cases are rows: what the device held, the line typed, the whole output,
// and what the daemon holds afterwards.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dbcom.h"
#include "harness.h"

namespace sectest {

using Settings = std::vector<std::pair<std::string, std::string>>;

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

class Device {
public:
    explicit Device(Model model = Model::plain);

    std::string get(const std::string& key);
    // Set and save, as a device that was configured so.
    void put(const Settings& settings);
    // The shell's output for `input` (no prompts: not a terminal).
    std::string run(const std::string& input);
    std::string saved() const { return root_.read("var/config"); }
    // What the device's encryption tool opens a stored secret to ("" when it
    // does not open).
    std::string decrypt(const std::string& sealed) const;
    // The secret stored under `key`, opened.
    std::string secret(const std::string& key) { return decrypt(get(key)); }
    std::string log() const { return root_.read("var/log/messages"); }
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

// Commands typed one after another on one device with the same setup: each
// prints the text paired with it, and nothing is stored.
void run_refusals(const Settings& setup, const std::vector<std::pair<std::string, std::string>>& lines,
                  Model model = Model::plain);

}  // namespace sectest

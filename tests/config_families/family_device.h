// The command-family tests' device: the shared end-to-end device, made from
// the product whose manufacturing record it carries. Cases are rows: what
// the device held, the line typed, the whole output, and what the daemon
// holds afterwards.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "device.h"

namespace families {

using Settings = lxtest::Settings;
using lxtest::usage;

inline const std::string kWlan = "system:wlanSettings:wlanSettingTable:wlan0:";
inline const std::string kBasic = "system:basicSettings:";

// The product whose manufacturing record the device carries, or a plain
// device whose configuration file cannot be replaced (every save fails).
enum class Model { plain, split_isolation, config_unwritable };

class Device : public lxtest::Device {
public:
    explicit Device(Model model = Model::plain);
};

using Case = lxtest::CaseRow<Model>;

// Each case on a device of its own.
void run_cases(const std::vector<Case>& cases);

// Each command with no argument and with "?", in one shell run: both print
// the text paired with it.
void run_without_argument(const std::vector<std::pair<std::string, std::string>>& commands,
                          Model model = Model::plain);

}  // namespace families

// The status display functions that other displays call, and the key-to-word
// table they share. A display writes its whole output to `out` (standard
// output when null); error messages always go to standard output.
#pragma once

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace commands {

void show_system_info(const std::string& cmd, std::FILE* out);
void show_radius(const std::string& cmd, std::FILE* out);
void show_wlan_info(const std::string& cmd, std::FILE* out);
void show_vlan(const std::string& cmd, std::FILE* out);
void show_dhcp(const std::string& cmd, std::FILE* out);
void show_snmp(const std::string& cmd, std::FILE* out);

// One slot of the key-to-word table: a command-like label whose last word
// names the setting, and the store key.
struct DatabaseEntry {
    std::string_view label;
    std::string_view key;
};

// The filled slots, in table order.
std::span<const DatabaseEntry> databaseList();

// The word after the last blank of the label of `key`'s slot; nothing when
// the key has no slot or its label has no blank.
std::optional<std::string_view> display_word(std::string_view key);

}  // namespace commands

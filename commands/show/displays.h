// The status display functions that other displays call, and the key-to-word
// table they share. A display writes its whole output to the stream it is
// given; error messages always go to standard output. Where that stream
// leads ("> file", "| command") is the command's handler's business.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "text_pairs.h"

namespace commands {

// The system summary and the wireless listing: false when a store error
// (reported) cut them short, so that no "|" command runs on them.
bool show_system_info(std::FILE* out);
bool show_wlan_info(std::FILE* out);
// The sections only "show configuration" shows; nothing in client mode.
void show_radius(std::FILE* out);
void show_vlan(std::FILE* out);
void show_dhcp(std::FILE* out);
void show_snmp(std::FILE* out);

// One slot of the key-to-word table: a command-like label whose last word
// names the setting, and the store key.
struct DatabaseEntry {
    std::string_view label;
    std::string_view key;
};

// The filled slots, in table order.
TextPairs<DatabaseEntry> databaseList();

// The word after the last blank of the label of `key`'s slot; nothing when
// the key has no slot or its label has no blank.
std::optional<std::string_view> display_word(std::string_view key);

}  // namespace commands

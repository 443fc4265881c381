// The device's regulatory table: for each of the 102 countries the shell can
// set, which 2.4 GHz channels each wireless mode may use and whether 40 MHz
// channels are allowed. The daemon publishes the lists built here under its
// monitor keys; the shell only reads them.
//
// Pure data and formatting: no I/O, no state.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace confd {

struct Country {
    std::string_view name;  // the word the operator types
    std::string_view code;  // stored in sysCountryRegion
    int last_channel;       // 11 or 13
    bool channel14_11b;     // channel 14, 11b only
    bool ht40;              // 40 MHz channels permitted
};

std::span<const Country> countries();
const Country* find_country(std::string_view code);

enum class Band { b, bg, ng20, ng40 };

// "Auto" first, then ";N/FFFFMHz" for every permitted channel: the shell
// checks a channel by looking for ";N/" in this text, so it holds no blanks.
std::string channel_list(const Country& c, Band band);

// Centre frequency in MHz of a 2.4 GHz channel (1..14).
int channel_mhz(int channel);

}  // namespace confd

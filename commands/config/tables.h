// The country and time-zone tables, shared by the identity commands, the
// time-zone command and the displays, and the two printers that list them as
// help. Static data: nothing here touches the store or the terminal state.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "text_pairs.h"

namespace commands {

struct Country {
    std::string_view name;  // as the operator types it (case-sensitive)
    std::string_view code;  // numeric country code, as stored
};

struct TimeZone {
    std::string_view name;   // as the operator types it
    std::string_view value;  // the record's own index, as stored
};

inline constexpr std::size_t kCountryCount = 102;
inline constexpr std::size_t kTimeZoneCount = 280;

extern const TextPairs<Country> country_list;
extern const TextPairs<TimeZone> time_zone;

// The entry whose name equals `name` exactly, or nothing.
std::optional<Country> find_country(std::string_view name);
std::optional<TimeZone> find_time_zone(std::string_view name);

// "name,code" pairs, the first alone on its line and then three a line.
std::string country_listing();
void show_country();
// Every time-zone name on a line of its own, then an empty line.
std::string timezone_listing();
void show_timezone();

}  // namespace commands

// The pure formatting of the system and service displays, apart from the
// store reads so that it can be checked on its own.
#pragma once

#include <string>
#include <string_view>

namespace commands {

// A lease stored in seconds as "days hours minutes"; text that is not a
// number counts as 0.
std::string lease_text(std::string_view seconds);

// ":" at positions 2, 5, 8, 11 and 14 (those the text has); with
// `capitals` every letter upper-cased as well.
std::string mac_with_colons(std::string mac, bool capitals);

}  // namespace commands

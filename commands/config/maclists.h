// The MAC-list lookups shared by the access-control and known-AP commands.
#pragma once

#include <string>
#include <string_view>

namespace commands {

// The stored form of a typed address: upper case, ":" and ";" become "-".
std::string stored_mac(std::string_view typed);
// True when a line of a table listing holds `mac`, case aside.
bool listed_in(std::string_view listing, std::string_view mac);
// 1 when the table lists `mac` (stored form); 0 when not. A listing that
// fails is printed in the standard form and counts as found.
int check_mac_db(std::string_view table, std::string_view mac);

}  // namespace commands

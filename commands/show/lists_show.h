// Helpers of the neighbour and station lists that other displays may share.
#pragma once

#include <string>
#include <string_view>

namespace commands {

// Every "-" of `text` turned into ":"; returns the text.
std::string& replace_dash_with_colon(std::string& text);

// True, after printing a hint on the terminal, when `id` is in the local
// access-control table (of radio 0, the only one) and that table is in force.
bool check_macaclDb(std::string_view id);

}  // namespace commands

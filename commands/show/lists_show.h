// Helpers of the neighbour and station lists that other displays may share.
#pragma once

#include <string>
#include <string_view>

namespace commands {

// Every "-" of `text` turned into ":"; returns the text.
std::string& replace_dash_with_colon(std::string& text);

// 1, after printing a hint on the terminal, when `id` is in the local
// access-control table and that table is in force; else 0. Only radio 0
// exists.
int check_macaclDb(std::string_view id, int radio);

}  // namespace commands

// Completion of menu words against the menu tree on disk: the words typed so
// far name directories below the working directory (the current menu's), the
// last one is the prefix to complete. Reads directory listings only; never
// leaves the tree (components starting with "." are refused, so ".." and
// absolute paths cannot walk out of it).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lineedit {

// Names in a directory given relative to the working directory. The default
// reads it with opendir; tests hand in a table.
using Lister = std::function<std::vector<std::string>(const std::string& dir)>;
std::vector<std::string> list_directory(const std::string& dir);

// Bytes that end a word for completion. The blank is not one of them: the
// words of a command are completed as one path.
bool is_separator(unsigned char c);
// Start of the word that ends at `end`: just after the nearest separator.
std::size_t word_start(std::string_view line, std::size_t end);
// End of the word under `point`: the next blank or separator, or the end.
std::size_t word_end(std::string_view line, std::size_t point);

// The names that can complete `path` (the word typed), sorted by byte order.
std::vector<std::string> rl_list_possib(std::string_view path, const Lister& list = list_directory);

struct Completion {
    std::string insert;  // what goes in at the cursor
    bool unique;         // exactly one name matched (a blank follows it)
};
// What to insert to complete `path`. Nothing when no name matches or the
// names share nothing beyond what was typed.
std::optional<Completion> rl_complete(std::string_view path, const Lister& list = list_directory);

// Follows a completed name: menu words are separated by a blank.
void rl_add_slash(std::string& text);

// The names in columns down the screen, each column the longest name plus 3
// wide; starts with a line break and ends every row with one.
std::string columns(const std::vector<std::string>& names, std::size_t screen_width = 80);

}  // namespace lineedit

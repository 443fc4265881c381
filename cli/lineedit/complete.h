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

struct Matches {
    std::string prefix;               // the part of the last word already typed
    std::vector<std::string> names;   // complete names, sorted by byte order
};
Matches find_matches(std::string_view word, const Lister& list);

struct Completion {
    std::string insert;  // what goes in at the cursor
    bool unique;         // exactly one name matched (a blank follows it)
};
// Nothing when no name matches or the names share nothing beyond the prefix.
std::optional<Completion> complete(std::string_view word, const Lister& list);

// The names in columns down the screen, each column the longest name plus 3
// wide; starts with a line break and ends every row with one.
std::string columns(const std::vector<std::string>& names, std::size_t screen_width = 80);

}  // namespace lineedit

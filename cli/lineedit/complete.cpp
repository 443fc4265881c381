// Completion matching and the column listing. The only I/O is the directory
// listing behind list_directory.
#include "complete.h"

#include <dirent.h>

#include <algorithm>
#include <memory>

namespace lineedit {

std::vector<std::string> list_directory(const std::string& dir)
{
    std::vector<std::string> names;
    // The deleter runs closedir when d leaves scope, so the directory is closed on every return; a
    // directory that cannot be opened yields an empty list.
    std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
    if (!d)
        return names;
    // Names come in readdir order and include "." and "..", which find_matches drops along with
    // every other name starting with '.'.
    while (const dirent* e = ::readdir(d.get()))
        names.emplace_back(e->d_name);
    return names;
}

bool is_separator(unsigned char c)
{
    static constexpr std::string_view seps = "\"#;&|^$=`'{}()<>\n\t";
    return seps.find(static_cast<char>(c)) != std::string_view::npos;
}

std::size_t word_start(std::string_view line, std::size_t end)
{
    // Clamping end lets a cursor past the line scan back from the last byte.
    std::size_t i = std::min(end, line.size());
    while (i > 0 && !is_separator(static_cast<unsigned char>(line[i - 1])))
        --i;
    return i;
}

std::size_t word_end(std::string_view line, std::size_t point)
{
    std::size_t i = point;
    // Unlike word_start, a blank also stops this scan: in "a;bc d" from point 2 it stops at 4.
    while (i < line.size() && line[i] != ' ' && !is_separator(static_cast<unsigned char>(line[i])))
        ++i;
    return i;
}

namespace {

struct Matches {
    std::string prefix;              // the part of the last word already typed
    std::vector<std::string> names;  // complete names, sorted by byte order
};

Matches find_matches(std::string_view word, const Lister& list)
{
    Matches m;
    // Blanks between menu words stand for directory levels.
    const std::size_t last = word.find_last_of(" /");
    m.prefix = std::string(last == std::string_view::npos ? word : word.substr(last + 1));
    std::string dir;
    if (last != std::string_view::npos) {
        std::string_view rest = word.substr(0, last);
        while (!rest.empty()) {
            const std::size_t cut = std::min(rest.find_first_of(" /"), rest.size());
            std::string_view part = rest.substr(0, cut);
            // When no separator is left, cut equals rest.size(), and the min keeps remove_prefix
            // within range.
            rest.remove_prefix(std::min(cut + 1, rest.size()));
            if (part.empty())
                continue;  // repeated blanks, or a leading one
            if (part.front() == '.')
                return m;  // never a menu word, and ".." would leave the tree
            (dir += dir.empty() ? "" : "/") += part;
        }
    }
    // An empty prefix matches every name that does not start with '.'.
    for (std::string& name : list(dir.empty() ? "." : dir))
        if (name.front() != '.' && name.starts_with(m.prefix))
            m.names.push_back(std::move(name));
    std::sort(m.names.begin(), m.names.end());
    return m;
}

}  // namespace

std::vector<std::string> rl_list_possib(std::string_view path, const Lister& list)
{
    return find_matches(path, list).names;
}

void rl_add_slash(std::string& text) { text += ' '; }

std::optional<Completion> rl_complete(std::string_view word, const Lister& list)
{
    Matches m = find_matches(word, list);
    if (m.names.empty())
        return std::nullopt;
    Completion c{{}, m.names.size() == 1};
    if (c.unique) {
        // Example: prefix "ro" with the one name "route" inserts "ute" followed by a blank.
        c.insert = m.names.front().substr(m.prefix.size());
        rl_add_slash(c.insert);
    } else {
        // Sorted, so the first and last names bound what all of them share.
        const std::string& a = m.names.front();
        const std::string& b = m.names.back();
        std::size_t n = m.prefix.size();
        // Example: prefix "s" with "show" and "shutdown" stops at index 2 ('o' against 'u'), so
        // "h" is inserted.
        while (n < a.size() && n < b.size() && a[n] == b[n])
            ++n;
        // Returning nothing here makes the caller show the list instead of inserting.
        if (n == m.prefix.size())
            return std::nullopt;
        c.insert = a.substr(m.prefix.size(), n - m.prefix.size());
    }
    // Names inserted into the line use blanks where '/' would separate directory levels.
    std::replace(c.insert.begin(), c.insert.end(), '/', ' ');
    return c;
}

std::string columns(const std::vector<std::string>& names, std::size_t screen_width)
{
    std::size_t longest = 0;
    for (const std::string& n : names)
        longest = std::max(longest, n.size());
    const std::size_t width = longest + 3;
    const std::size_t cols = std::max<std::size_t>(1, screen_width / width);  // a name wider than the screen
    // Example: 10 names, the longest 12 bytes, on 80 columns give width 15, 5 columns and 3 rows.
    const std::size_t rows = names.size() / cols + 1;
    std::string out = "\r\n";
    for (std::size_t r = 0; r < rows; ++r) {
        // Names run down each column, so stepping by rows reaches the next column in this row.
        for (std::size_t j = r; j < names.size(); j += rows) {
            out += names[j];
            // The last name in a row gets no padding after it.
            if (j + rows < names.size())
                out.append(width - names[j].size(), ' ');
        }
        out += "\r\n";
    }
    return out;
}

}  // namespace lineedit

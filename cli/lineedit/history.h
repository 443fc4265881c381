// The editor's history: the last 20 lines the shell accepted, oldest first,
// plus a cursor that walks them while a new line is edited. Pure state; no
// I/O. The line being edited sits one step past the newest stored line and
// does not count against the 20.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace lineedit {

class History {
public:
    static constexpr std::size_t capacity = 20;

    // Stores a copy; an empty line is ignored, a repeated one kept. The
    // oldest line goes when 20 are held.
    void add(std::string_view line);

    std::size_t size() const { return lines_.size(); }
    const std::string& operator[](std::size_t i) const { return lines_[i]; }
    const std::string* newest() const { return lines_.empty() ? nullptr : &lines_.back(); }

    // Position of the walk: 0 is the oldest line, size() the line being edited.
    std::size_t pos() const { return pos_; }
    void start_edit() { pos_ = lines_.size(); }

    // Moves `steps` lines older (negative) or newer (positive) and returns the
    // text there ("" for the edited line). Nothing, and no move, past either end.
    std::optional<std::string> move(long steps);
    // The oldest or newest stored line; nothing when the history is empty.
    std::optional<std::string> first();
    std::optional<std::string> last();

    // Walks from the current position towards older (older == true) or newer
    // stored lines and stops at the first one containing `pattern`, or
    // beginning with it when it starts with '^'. No match leaves the position.
    std::optional<std::string> search(std::string_view pattern, bool older);

private:
    std::deque<std::string> lines_;
    std::size_t pos_ = 0;
};

}  // namespace lineedit

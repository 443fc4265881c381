// History storage and the walks over it (motion, first/last, search).
#include "history.h"

namespace lineedit {

void History::add(std::string_view line)
{
    if (line.empty())
        return;
    // A full history drops its oldest line before appending, so no more than capacity lines are
    // ever held.
    if (lines_.size() == capacity)
        lines_.pop_front();
    lines_.emplace_back(line);
    // Each add puts the walk back on the edited line, one past the newest stored line.
    pos_ = lines_.size();
}

std::optional<std::string> History::move(long steps)
{
    const long target = static_cast<long>(pos_) + steps;
    // The target may be size() but no further. With 5 lines and pos 3, steps -4 gives -1 and steps
    // +3 gives 6; both are refused and pos stays 3.
    if (steps == 0 || target < 0 || target > static_cast<long>(lines_.size()))
        return std::nullopt;
    pos_ = static_cast<std::size_t>(target);
    return pos_ == lines_.size() ? std::string() : lines_[pos_];
}

std::optional<std::string> History::first()
{
    if (lines_.empty())
        return std::nullopt;
    pos_ = 0;
    return lines_.front();
}

std::optional<std::string> History::last()
{
    if (lines_.empty())
        return std::nullopt;
    pos_ = lines_.size() - 1;
    return lines_.back();
}

std::optional<std::string> History::search(std::string_view pattern, bool older)
{
    // Only a leading '^' anchors; it is removed before matching, so "^ls" finds lines that begin
    // with "ls".
    const bool anchored = !pattern.empty() && pattern.front() == '^';
    if (anchored)
        pattern.remove_prefix(1);
    auto matches = [&](const std::string& line) {
        return anchored ? line.starts_with(pattern) : line.find(pattern) != std::string::npos;
    };
    // Only stored lines take part; the edited line is not a candidate.
    std::size_t i = pos_;
    // The walk starts one step past pos_. From the edited line (pos_ == size()) going older, the
    // newest stored line is tested first; going newer, it stops at the newest stored line.
    while (older ? i > 0 : i + 1 < lines_.size()) {
        i = older ? i - 1 : i + 1;
        if (matches(lines_[i])) {
            pos_ = i;
            return lines_[i];
        }
    }
    return std::nullopt;
}

}  // namespace lineedit

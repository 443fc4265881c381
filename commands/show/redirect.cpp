// Where "> name" writes, worked out with plain string and system calls.
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "show/show_common.h"

namespace commands::show {

// Names are gathered on a stack and joined again, and `trailing` records whether the last step
// kept a separator after it. Traced: "a//b/./../c/" pushes a and b, "." changes nothing, ".." pops
// b, and c is pushed with a separator after it, giving "a/c/".
std::string normal_path(std::string_view path)
{
    if (path.find_first_not_of('/') == std::string_view::npos)
        return std::string(path);  // "" or only separators: kept as written
    const bool absolute = path.front() == '/';
    std::vector<std::string_view> names;
    bool trailing = false;  // ends in a separator
    for (std::size_t at = 0; at < path.size();) {
        const std::size_t end = std::min(path.find('/', at), path.size());
        const std::string_view name = path.substr(at, end - at);
        at = end + 1;
        if (name.empty())
            continue;  // a repeated or trailing separator
        if (name == ".") {
            trailing = true;  // the separator before it stays
        } else if (name == ".." && !names.empty() && names.back() != "..") {
            names.pop_back();
            trailing = true;
        } else if (name == ".." && absolute) {
            trailing = true;  // nothing is above the root
        } else {
            names.push_back(name);
            trailing = end < path.size();
        }
    }
    if (names.empty())
        return absolute ? "/" : ".";
    std::string out = absolute ? "/" : "";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i)
            out += '/';
        out += names[i];
    }
    if (trailing && names.back() != "..")
        out += '/';
    return out;
}

std::string redirect_path(const std::string& name)
{
    // An absolute name is normalized before device_path sees it, so "/../etc" reaches it as
    // "/etc".
    if (name.front() == '/')
        return lx::device_path(normal_path(name));
    const std::unique_ptr<char, decltype(&::free)> cwd(::getcwd(nullptr, 0), &::free);
    if (!cwd)
        return {};
    const std::string path = normal_path(std::string(cwd.get()) + "/" + name);
    if (lx::device_root().empty())
        return path;
    const std::unique_ptr<char, decltype(&::free)> root(::realpath(lx::device_root().c_str(), nullptr), &::free);
    // The lexical path is compared with the root's resolved form and must lie strictly below it,
    // so the root itself also gives "".
    if (!root || !path.starts_with(std::string(root.get()) + "/"))
        return {};
    return path;
}

}  // namespace commands::show

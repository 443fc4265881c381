// Menu tree generation for the device root.
#include "menutree.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "command_table.h"

namespace shell {
namespace {

// Splits on single spaces only. "set ip" gives {"set", "ip"}, a doubled or leading space yields an
// empty word, and one trailing space adds nothing.
std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find(' ', pos);
        if (end == std::string::npos)
            end = text.size();
        out.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return out;
}

// The menus in table order ("" first, the top menu).
std::vector<std::pair<std::string, std::string>> menu_list()
{
    std::vector<std::pair<std::string, std::string>> menus = {{"", std::string(kTopSuffix)}};
    const auto& list = List();
    // Only every third entry of List(), starting at the first, contributes a menu path and suffix.
    for (std::size_t i = 0; i < list.size(); i += 3)
        menus.emplace_back(list[i].menupath, list[i].suffix);
    return menus;
}

// The deepest menu whose path leads `name`.
std::string home_menu(const std::string& name, const std::vector<std::pair<std::string, std::string>>& menus)
{
    std::string best;
    // A menu counts only when its path is followed by a space in the name, and the longest such
    // path wins. With menus "wlan" and "wlan sec", "wlan sec key" goes to "wlan sec"; no match
    // gives "", the top menu.
    for (const auto& [path, suffix] : menus)
        if (!path.empty() && name.size() > path.size() && name.compare(0, path.size(), path) == 0 &&
            name[path.size()] == ' ' && path.size() > best.size())
            best = path;
    return best;
}

bool make_dir(const std::string& path)
{
    // EEXIST is taken as success, so rerunning over an existing tree goes on.
    if (::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST)
        return true;
    std::fprintf(stderr, "mkdir %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
}

bool make_file(const std::string& path, const std::string& content, mode_t mode)
{
    // The "e" flag (a glibc extension) opens the file close-on-exec.
    std::FILE* out = std::fopen(path.c_str(), "wbe");
    bool ok = out && std::fwrite(content.data(), 1, content.size(), out) == content.size();
    if (out)
        ok = std::fclose(out) == 0 && ok;
    if (!ok || ::chmod(path.c_str(), mode) != 0) {
        std::fprintf(stderr, "write %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

}  // namespace

std::string tree_text()
{
    const auto menus = menu_list();
    std::map<std::string, std::vector<const CmdElements*>> by_menu;
    for (const CmdElements& c : TestList())
        by_menu[home_menu(c.name, menus)].push_back(&c);

    std::string out;
    for (const auto& [path, suffix] : menus) {
        out += path.empty() ? std::string("(top)") : path;
        out += "  ";
        out += suffix;
        out += '\n';
        for (const CmdElements* c : by_menu[path]) {
            // The menu path and its space are stripped: "wlan sec key" under "wlan sec" is listed
            // as "key".
            std::string rel = path.empty() ? c->name : c->name.substr(path.size() + 1);
            out += "    " + rel;
            if (const std::string usage = c->usage(); !usage.empty())
                out += std::string(rel.size() < 40 ? 40 - rel.size() : 1, ' ') + usage;
            out += '\n';
        }
        out += '\n';
    }
    return out;
}

bool write_menu_tree(const std::string& menu_root)
{
    // Every path that can be typed, and which of its prefixes lead further.
    std::set<std::string> dirs = {""};
    std::set<std::string> files;
    // Every word but the last names a directory, the last a file: "wlan sec key" adds dirs wlan
    // and wlan/sec and the file wlan/sec/key.
    auto add_path = [&](const std::string& text) {
        auto w = words(text);
        std::string prefix;
        for (std::size_t i = 0; i < w.size(); ++i) {
            std::string next = prefix.empty() ? w[i] : prefix + "/" + w[i];
            if (i + 1 < w.size())
                dirs.insert(next);
            else
                files.insert(next);
            prefix = next;
        }
    };
    for (const CmdElements& c : TestList())
        add_path(c.name);
    for (const auto& [path, suffix] : menu_list()) {
        if (path.empty())
            continue;
        // Each menu gets an entry for kEndWord inside its own directory.
        add_path(path + " " + std::string(kEndWord));
    }
    for (const SpecialWord& word : special_words())
        if (word.in_tree)
            add_path(std::string(word.path));

    std::string root = menu_root;
    if (!root.empty() && root.back() != '/')
        root += '/';
    for (const std::string& d : dirs)  // std::set order puts parents first
        if (!make_dir(root + d))
            return false;
    for (const std::string& f : files)
        if (!dirs.count(f) && !make_file(root + f, "", 0644))
            return false;
    // The quoted heredoc delimiter keeps the shell from expanding $ and backquotes in the tree
    // text.
    std::string script = "#!/bin/sh\n# Prints the menus and their commands.\ncat <<'TREE_END'\n" + tree_text() + "TREE_END\n";
    return make_file(root + std::string(kTreeProgram), script, 0755);
}

}  // namespace shell

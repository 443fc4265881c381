// Line processing: the token loop, menu resolution (`cd_path`), leaf dispatch
// and the batch and "<" file runners. The operator's line is trusted only as
// far as the fall-back goes: running it through the system interpreter in
// the menu's directory is that fall-back's job.
#include "parser.h"

#include <unistd.h>

#include <cstdio>
#include <exception>

#include "command_table.h"
#include "device_root.h"
#include "shell.h"
#include "tokens.h"

namespace shell {
namespace {

// Offset just past blank-token `index` of `text` (its separator, or the end).
std::size_t token_end(std::string_view text, int index)
{
    auto rest = getspacedtoken(text, index);
    if (!rest)
        return text.size();
    std::size_t start = text.size() - rest->size();
    std::size_t end = text.find(' ', start);
    return end == std::string_view::npos ? text.size() : end;
}

std::string blanks_to_slashes(std::string s)
{
    for (char& c : s)
        if (c == ' ')
            c = '/';
    return s;
}

}  // namespace

std::string normalise(std::string_view line)
{
    std::size_t first = line.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    std::size_t last = line.find_last_not_of(' ');
    return std::string(line.substr(first, last - first + 1));
}

int Parser::system(const std::string& line)
{
    return hooks_.system ? hooks_.system(line) : run_system(line);
}

void Parser::start()
{
    cmdbuf_ = menupath;
}

void Parser::process_line(std::string line)
{
    p_ = std::move(line);
    cmdbuf_ = menupath;
    do {
        reset_ = false;
        const int n = getnumberoftokens(p_);
        for (int k = 1; k <= n && !reset_; ++k)
            parse(*gettoken(p_, k), k, n);
    } while (reset_);
}

int Parser::parse(const std::string& token, int index, int count)
{
    if (!cmdbuf_.empty())
        cmdbuf_ += ' ';
    cmdbuf_ += token;
    remaining_ = count - index;
    if (remaining_ == 0) {
        cd_path();
        return 0;
    }
    auto sep = reachtoken(p_, index + 1);
    args_ = sep ? *sep : p_.size();
    if (leaf(0))
        return remaining_;
    if (token == "<")
        redirect();
    else if (token == "batch")
        batch();
    return remaining_;
}

void Parser::enter_menu(std::size_t record)
{
    const ListElements& rec = List()[record];
    menupath = rec.menupath;
    cmdbuf_ = rec.menupath;
    std::string dir = lx::device_path("/home/cli/menu/") + rec.directory;
    if (::chdir(dir.c_str()) != 0) {
        // A missing menu directory leaves the working directory as it was.
    }
    prompt = pmt + rec.suffix;
}

void Parser::cd_path()
{
    if (auto rec = search_directory(cmdbuf_)) {
        enter_menu(*rec);
        return;
    }
    if (cmdbuf_ == "exit")
        throw EndShell{};
    if (cmdbuf_ == ".") {
        // back in the top menu: nothing more
    } else if (cmdbuf_ == "show") {
        std::printf("\tconfiguration interface system\n");
    } else if (cmdbuf_ == "help" || cmdbuf_ == "?") {
        system("./.tree");
    } else if (cmdbuf_ == "config interface wlan") {
        std::printf("usage: config interface wlan  [2.4GHz]\n");
    } else if (cmdbuf_ == "config interface wlan 0 security-profile") {
        std::printf(" usage: config interface wlan 0 security-profile [1-8]\n");
    } else if (cmdbuf_ == "config interface wlan 1 security-profile") {
        std::printf(" usage: config interface wlan 1 security-profile [1-8]\n");
    } else if (!leaf(0)) {
        system(cmdbuf_);
    }
    cmdbuf_ = menupath;
    if (menupath.empty())
        prompt = pmt + "#";
}

// mode 0: the arguments are the rest of p_ from args_; mode 1 (file lines):
// the same, with p_ holding the file line. The handler gets cmdbuf_ itself.
bool Parser::leaf(int mode)
{
    (void)mode;  // both modes take the argument text from p_ at args_
    const CmdElements* c = find_command(cmdbuf_);
    if (!c)
        return false;
    if (remaining_ != 0 && args_ < p_.size())
        cmdbuf_.append(p_, args_, std::string::npos);
    try {
        hooks_.call(*c, cmdbuf_);
    } catch (const EndShell&) {
        throw;
    } catch (const std::exception& e) {
        // One boundary per command: a failing command never ends the shell.
        std::fflush(stdout);
        std::fprintf(stderr, "%s: %s\n", c->name.c_str(), e.what());
    }
    std::fflush(stdout);
    return_to_menu();
    return true;
}

void Parser::return_to_menu()
{
    reset_ = true;
    p_ = ".";
    args_ = p_.size();
    cmdbuf_ = menupath;
}

void Parser::batch()
{
    std::string filename;
    const int n = getnumberoftokens(p_);
    for (int j = 1; j <= n; ++j) {
        if (*gettoken(p_, j) != "batch")
            continue;
        if (auto sep = reachtoken(p_, j + 1))
            filename = blanks_to_slashes(p_.substr(*sep + 1));
        break;
    }
    // The prefix is everything typed before the first "batch" word.
    std::string prefix;
    const int m = getnumberoftokens(cmdbuf_);
    for (int j = 1; j <= m; ++j) {
        std::string tok = *gettoken(cmdbuf_, j);
        if (tok == "batch")
            break;
        if (!prefix.empty())
            prefix += ' ';
        prefix += tok;
    }
    run_file(filename, std::move(prefix));
}

void Parser::redirect()
{
    std::string filename;
    std::size_t lt = p_.rfind('<');
    if (lt != std::string::npos && lt + 2 <= p_.size())
        filename = blanks_to_slashes(p_.substr(lt + 2));
    std::string prefix;
    std::size_t at = cmdbuf_.rfind('<');
    if (cmdbuf_ != "<" && at != std::string::npos && at > 0)
        prefix = cmdbuf_.substr(0, at - 1);
    run_file(filename, std::move(prefix));
}

namespace {
int g_file_depth = 0;
}  // namespace

bool running_file()
{
    return g_file_depth > 0;
}

void Parser::run_file(const std::string& filename, std::string prefix)
{
    struct Depth {
        Depth() { ++g_file_depth; }
        ~Depth() { --g_file_depth; }
    } depth;
    // A final line without its newline does not run.
    const bool opened = for_each_line(filename, false, [&](const std::string& line) {
        const int n = getnumberoftokens(line);
        cmdbuf_ = prefix;
        p_ = line;
        bool found = false;
        for (int j = 1; j <= n && !found; ++j) {
            remaining_ = n - j;
            if (!cmdbuf_.empty())
                cmdbuf_ += ' ';
            cmdbuf_ += *gettoken(line, j);
            args_ = token_end(line, j);
            found = leaf(1);
        }
        if (!found && n > 0)
            system(cmdbuf_);
        return true;
    });
    if (!opened)
        std::printf("unable to open file\n ");
    return_to_menu();
}

}  // namespace shell

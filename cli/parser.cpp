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

void Parser::system(const std::string& line)
{
    if (hooks_.system)
        hooks_.system(line);
    else
        run_system(line);
}

void Parser::start()
{
    cmdbuf_ = menupath;
}

void Parser::process_line(std::string line)
{
    p_ = std::move(line);
    cmdbuf_ = menupath;
    done_ = false;
    const int n = getnumberoftokens(p_);
    for (int k = 1; k <= n && !done_; ++k)
        take(*gettoken(p_, k), k, n);
    if (done_)
        back_to_menu();
}

void Parser::take(const std::string& token, int index, int count)
{
    if (!cmdbuf_.empty())
        cmdbuf_ += ' ';
    cmdbuf_ += token;
    remaining_ = count - index;
    if (remaining_ == 0) {
        cd_path();
        return;
    }
    auto sep = reachtoken(p_, index + 1);
    args_ = sep ? *sep : p_.size();
    if (leaf())
        return;
    if (token == kInputWord)
        redirect();
    else if (token == kBatchWord)
        batch();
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

// After a command or a file, the current menu is entered again: its
// directory once more, and its prompt rebuilt so that a new AP name shows.
void Parser::back_to_menu()
{
    if (auto rec = search_directory(menupath)) {
        enter_menu(*rec);
        return;
    }
    cmdbuf_ = menupath;
    prompt = pmt + std::string(kTopSuffix);
}

void Parser::cd_path()
{
    if (auto rec = search_directory(cmdbuf_)) {
        enter_menu(*rec);
        return;
    }
    if (const SpecialWord* word = find_special(cmdbuf_)) {
        switch (word->kind) {
        case WordKind::exit:
            throw EndShell{};
        case WordKind::stay:
            break;
        case WordKind::help:
            system("./" + std::string(kTreeProgram));
            break;
        case WordKind::usage:
            std::fwrite(word->text.data(), 1, word->text.size(), stdout);
            break;
        }
    } else if (!leaf()) {
        system(cmdbuf_);
    }
    cmdbuf_ = menupath;
    if (menupath.empty())
        prompt = pmt + std::string(kTopSuffix);
}

// The arguments are the rest of p_ from args_, for a typed line and a file
// line alike. The handler gets cmdbuf_ itself.
bool Parser::leaf()
{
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
    done_ = true;
    return true;
}

void Parser::batch()
{
    std::string filename;
    const int n = getnumberoftokens(p_);
    for (int j = 1; j <= n; ++j) {
        if (*gettoken(p_, j) != kBatchWord)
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
        if (tok == kBatchWord)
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
    std::size_t lt = p_.rfind(kInputWord);
    if (lt != std::string::npos && lt + 2 <= p_.size())
        filename = blanks_to_slashes(p_.substr(lt + 2));
    std::string prefix;
    std::size_t at = cmdbuf_.rfind(kInputWord);
    if (cmdbuf_ != kInputWord && at != std::string::npos && at > 0)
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
    const bool opened = for_each_line(filename, [&](const std::string& line) {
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
            found = leaf();
        }
        if (!found && n > 0)
            system(cmdbuf_);
        return true;
    });
    if (!opened)
        std::printf("unable to open file\n ");
    done_ = true;
}

}  // namespace shell

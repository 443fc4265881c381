// What the status displays share: where a listing goes ("> file" and
// "| command", which are the operator's own requests to write that file and
// to run that command line on it), the quiet store reads whose failures only
// leave a value empty, and the one iterate of a subtree.
//
// Values read from the store are untrusted text: they are printed, never
// used to build a command line or a path.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/conventions.h"
#include "dbcom.h"
#include "device_root.h"
#include "shell.h"
#include "show/prefetch.h"
#include "tokens.h"

namespace commands::show {

// The file that "> name" asks for, when the command text names one. An
// absolute name is a path of the device, resolved under its root; the file
// holds configuration, so it is created readable by its owner only.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The word after the last ">" and a blank. ">name" written together names
// no file.
inline std::string redirect_name(std::string_view cmd)
{
    const auto gt = cmd.rfind('>');
    if (gt == std::string_view::npos || gt + 1 == cmd.size() || cmd[gt + 1] != ' ')
        return {};
    std::string_view rest = cmd.substr(gt + 1);
    const auto start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return {};
    rest.remove_prefix(start);
    return std::string(rest.substr(0, rest.find(' ')));
}

// The lexical normal form of `path`: no repeated separators, no "." and no
// name followed by "..", no ".." just under the root; "." when nothing is
// left. A separator at the end stays unless the path ends in "..".
std::string normal_path(std::string_view path);

// Where "> name" writes: an absolute name is a device path ("/.." stays at
// the device's "/"), a relative one is taken from the menu directory. A name
// that would leave the device root (its links resolved) gives "" (no file).
std::string redirect_path(const std::string& name);

inline std::string shell_quoted(std::string_view word)
{
    std::string q = "'";
    for (char c : word)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Where a listing goes, owned by the command's handler: the terminal, or
// the file of "> name" (created or emptied), and once the listing is whole
// the "| command" run on that file. The displays only write to out().
class Listing {
public:
    // A ">" without a name prints the system error text; a file that cannot
    // be opened leaves the listing on the terminal ("unable to open file").
    explicit Listing(std::string_view cmd) : cmd_(cmd)
    {
        if (cmd.find('>') == std::string_view::npos)
            return;
        const std::string name = redirect_name(cmd);
        if (name.empty()) {
            errno = ENOENT;  // no file name: nothing could be opened
            std::fflush(stdout);
            std::perror(nullptr);
            return;
        }
        path_ = redirect_path(name);
        const int fd = path_.empty() ? -1 : ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            file_.reset(::fdopen(fd, "w"));
            if (!file_)
                ::close(fd);
        }
        if (!file_)
            std::printf("unable to open file\n");
    }

    std::FILE* out() const { return file_ ? file_.get() : stdout; }

    // Closes the file first, so that it is complete, then runs the command
    // line after the last "|" with the file's path appended, also when the
    // file could not be opened (the command then says so). An empty command
    // runs nothing: the listing itself is never run.
    void finish()
    {
        file_.reset();
        const auto bar = cmd_.rfind('|');
        if (path_.empty() || bar == std::string_view::npos)
            return;
        std::string_view command = cmd_.substr(bar + 1);
        command.remove_prefix(std::min(command.find_first_not_of(' '), command.size()));
        if (command.empty())
            return;
        shell::run_system(std::string(command) + " " + shell_quoted(path_));
    }

private:
    std::string_view cmd_;
    FilePtr file_;
    std::string path_;  // kept when the file could not be opened
};

// Token 2 of a get's first line; empty when the read failed or gave nothing.
inline std::string quiet_token(std::string_view key)
{
    if (auto v = prefetched_value(key))
        return *v;
    std::string reply, err;
    if (dbcom::dbcom_get_buffer(shell::state, key, reply, err) != 0)
        return {};
    return shell::reply_value(reply).value_or("");
}

// The lines of a reply, the empty ones (a final line end) left out.
inline std::vector<std::string> reply_lines(std::string_view reply)
{
    std::vector<std::string> lines;
    const int n = shell::get_n_tokens(reply);
    for (int i = 1; i <= n; ++i)
        if (auto l = shell::get_n_token(reply, i); l && !l->empty())
            lines.push_back(std::move(*l));
    return lines;
}

// One iterate of a subtree or record (argument 4), from the prefetch when
// one holds it: each line's key and value as on the wire (token 1 and token
// 2), empty lines (a final line end) left out. On failure the error text
// ("0" when the call failed without one).
struct Subtree {
    bool ok = false;
    std::string err;
    Rows rows;

    // The value of `key`; empty when the subtree has none.
    std::string value(std::string_view key) const
    {
        for (const auto& [k, v] : rows)
            if (k == key)
                return v;
        return {};
    }
};

inline Subtree iterate_subtree(std::string_view pattern)
{
    Subtree t;
    if (auto rows = prefetched_subtree(pattern)) {
        t.ok = true;
        t.rows = std::move(*rows);
        return t;
    }
    std::string reply;
    t.ok = dbcom::dbcom_iterate_buffer(shell::state, pattern, 4, reply, t.err) == 0;
    if (t.ok)
        for (const std::string& l : reply_lines(reply))
            t.rows.emplace_back(shell::gettoken(l, 1).value_or(""), shell::gettoken(l, 2).value_or(""));
    // A call refused before it was sent has no error text: it reads as
    // error number 0.
    if (!t.ok && t.err.empty())
        t.err = "0";
    return t;
}

// Store errors of the list displays: "error %s\n".
inline constexpr ErrorForm kErrList{"", "", "error ", "\n"};

// The subtree a section shows; nothing after its failure was reported in
// `form` (the section ends there).
inline std::optional<Subtree> section_subtree(std::string_view pattern, const ErrorForm& form = kErrStandard)
{
    Subtree t = iterate_subtree(pattern);
    if (!t.ok) {
        report_error(t.err, form);
        return std::nullopt;
    }
    return t;
}

inline std::string_view enable_word(std::string_view code)
{
    return code == "1" ? "enable" : code == "0" ? "disable" : "";
}

// A label and its value, printed as "\t%s " and "%s\n".
struct Row {
    std::string_view label;
    std::string value;
};

inline void print_row(std::FILE* out, std::string_view label, std::string_view value)
{
    std::fprintf(out, "\t%.*s %.*s\n", int(label.size()), label.data(), int(value.size()), value.data());
}

template <typename Rows> void print_rows(std::FILE* out, const Rows& rows)
{
    for (const Row& r : rows)
        print_row(out, r.label, r.value);
}

}  // namespace commands::show

// The shell's parser and dispatch on any typed lines, with the handlers and
// the system command interpreter replaced by recorders. Whatever is typed:
// a handler runs only for its own command, with its own path and the typed
// arguments; the interpreter gets only the text that was typed (after the
// menu path), and never a line that names a command; a line runs at most
// one thing; the menu changes only to a menu of the table.
//
// Input: lines separated by newlines, typed one after another.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "command_table.h"
#include "fuzz_check.h"
#include "parser.h"
#include "shell.h"

namespace {

// A batch file beside the shell: lines that "batch" and "<" can run.
constexpr const char* kBatchLines[] = {
    "config ip address 10.0.0.5 255.255.255.0",
    "show  system",
    "ls -l ; touch x",
    "apname  two   blanks",
    "config < cmds",
};

std::string g_dir;
std::set<std::string, std::less<>> g_commands;  // TestList names
std::set<std::string, std::less<>> g_file_words;

std::vector<std::string> words(std::string_view line)
{
    std::vector<std::string> w;
    std::size_t i = 0;
    while (i < line.size()) {
        const std::size_t j = std::min(line.find(' ', i), line.size());
        if (j > i)
            w.emplace_back(line.substr(i, j - i));
        i = j + 1;
    }
    return w;
}

std::string join(const std::vector<std::string>& w, std::size_t n)
{
    std::string s;
    for (std::size_t i = 0; i < n && i < w.size(); ++i)
        s += (i ? " " : "") + w[i];
    return s;
}

bool word_prefix(std::string_view prefix, std::string_view text)
{
    return text.starts_with(prefix) && (text.size() == prefix.size() || text[prefix.size()] == ' ');
}

bool is_menu_command(std::string_view text)
{
    return shell::search_directory(text).has_value();
}

// The first word-prefix of `full` beyond the menu path that names a command.
std::optional<std::string> first_command(const std::vector<std::string>& full, std::size_t menu_words)
{
    std::string p = join(full, menu_words);
    for (std::size_t k = menu_words; k < full.size(); ++k) {
        p += (k ? " " : "") + full[k];
        if (g_commands.contains(p))
            return p;
    }
    return std::nullopt;
}

struct Recorder {
    struct Call {
        std::string name, text;
    };
    std::vector<Call> calls;
    std::vector<std::string> systems;
};

// A line that reached "<" or "batch" before its last word runs file lines:
// everything it runs must still be typed text, of the line or of the file.
void check_file_run(const Recorder& rec, std::string_view line, const std::vector<std::string>& menu)
{
    std::set<std::string, std::less<>> typed(menu.begin(), menu.end());
    for (auto& w : words(line))
        typed.insert(w);
    for (const std::string& s : rec.systems)
        for (const std::string& w : words(s))
            FUZZ_CHECK(typed.contains(w) || g_file_words.contains(w));
    for (const auto& c : rec.calls) {
        FUZZ_CHECK(word_prefix(c.name, c.text));
        const std::string_view tail = std::string_view(c.text).substr(c.name.size());
        bool from_typed = std::string_view(line).ends_with(tail);
        for (const char* l : kBatchLines)
            from_typed = from_typed || std::string_view(l).ends_with(tail);
        FUZZ_CHECK(from_typed);
    }
}

void check_line(const Recorder& rec, std::string_view line, const std::vector<std::string>& menu_before)
{
    std::vector<std::string> full = menu_before;
    const std::vector<std::string> typed = words(line);
    full.insert(full.end(), typed.begin(), typed.end());
    const std::string text = join(full, full.size());
    const auto command = first_command(full, menu_before.size());

    FUZZ_CHECK(rec.calls.size() + rec.systems.size() <= 1);
    if (!rec.calls.empty()) {
        const auto& c = rec.calls.front();
        // The first command its words name, with the arguments as typed.
        FUZZ_CHECK(command && c.name == *command && word_prefix(c.name, c.text));
        const std::string_view tail = std::string_view(c.text).substr(c.name.size());
        FUZZ_CHECK(line.ends_with(tail));
        FUZZ_CHECK(!tail.empty() || c.name == text);
        FUZZ_CHECK(c.name != text || !is_menu_command(text));
    } else if (!rec.systems.empty()) {
        const std::string& s = rec.systems.front();
        if (text == "help" || text == "?") {
            FUZZ_CHECK(s == "./.tree");
        } else {
            FUZZ_CHECK(s == text);
            FUZZ_CHECK(!command && !is_menu_command(text));
        }
    } else {
        static const std::set<std::string, std::less<>> quiet = {
            ".", "show", "config interface wlan", "config interface wlan 0 security-profile",
            "config interface wlan 1 security-profile"};
        FUZZ_CHECK(is_menu_command(text) || quiet.contains(text));
    }
    if (shell::menupath != join(menu_before, menu_before.size())) {
        const auto rec_index = shell::search_directory(text);
        FUZZ_CHECK(rec_index && shell::List()[*rec_index].menupath == shell::menupath);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char dir[] = "/tmp/lx.fuzz.XXXXXX";
    if (!::mkdtemp(dir))
        std::abort();
    g_dir = dir;
    // Menus change into directories of the device root: one with no menu
    // tree, so the working directory stays where the batch file is.
    ::setenv("LUMBRIX_ROOT", dir, 1);
    if (::chdir(dir) != 0)
        std::abort();
    std::string file;
    for (const char* l : kBatchLines) {
        file += l;
        file += '\n';
        for (auto& w : words(l))
            g_file_words.insert(w);
    }
    std::FILE* f = std::fopen("cmds", "w");
    if (!f || std::fputs(file.c_str(), f) < 0 || std::fclose(f) != 0)
        std::abort();
    std::atexit([] {
        ::unlink((g_dir + "/cmds").c_str());
        ::rmdir(g_dir.c_str());
    });
    for (const auto& c : shell::TestList())
        g_commands.insert(c.name);
    // Usage texts and the like: not the fuzzer's concern.
    const int null = ::open("/dev/null", O_WRONLY);
    if (null < 0 || ::dup2(null, STDOUT_FILENO) < 0)
        std::abort();
    ::close(null);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    shell::pmt = "Lumbrix";
    shell::prompt = "Lumbrix#";
    shell::menupath.clear();
    Recorder rec;
    shell::Parser parser(shell::ParserHooks{
        [&](const shell::CmdElements& c, std::string& text) {
            FUZZ_CHECK(shell::find_command(c.name) == &c);
            rec.calls.push_back({c.name, text});
        },
        [&](const std::string& line) {
            rec.systems.push_back(line);
            return 0;
        }});
    parser.start();

    std::string_view input(reinterpret_cast<const char*>(data), size);
    while (!input.empty()) {
        const std::size_t nl = std::min(input.find('\n'), input.size());
        const std::string line = shell::normalise(input.substr(0, nl));
        input.remove_prefix(std::min(nl + 1, input.size()));
        if (line.empty())
            continue;
        const std::vector<std::string> typed = words(line);
        bool files = false;
        for (std::size_t i = 0; i + 1 < typed.size(); ++i)
            files = files || typed[i] == "<" || typed[i] == "batch";
        // File names stay inside the directory of the batch file.
        if (files && (line.find("..") != std::string::npos || line.find('/') != std::string::npos))
            continue;

        const std::vector<std::string> menu = words(shell::menupath);
        rec = Recorder{};
        try {
            parser.process_line(line);
        } catch (const shell::EndShell&) {
            FUZZ_CHECK(menu.empty() && line == "exit");
            break;
        }
        if (files)
            check_file_run(rec, line, menu);
        else
            check_line(rec, line, menu);
    }
    return 0;
}

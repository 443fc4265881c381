// The shell: start-up, then the read loop. Wires the editor, the parser and
// the store handle together; the exit status is always 0.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "command_table.h"
#include "device_root.h"
#include "lineedit.h"
#include "parser.h"
#include "program.h"
#include "shell.h"
#include "tokens.h"

namespace {

// The radio's operation mode from the saved configuration: the value of the
// first line whose key holds "wlan0:apMode" in any case. One code character
// is kept, as the mode codes are single digits.
std::string read_apmode()
{
    const auto line = shell::file_line_containing(lx::device_path("/var/config"), "wlan0:apMode");
    if (!line)
        return {};
    const std::size_t sp = line->find(' ');
    const std::string field = sp == std::string::npos ? *line : line->substr(sp + 1, line->find(' ', sp + 1) - sp - 1);
    return field.substr(0, 1);
}

void read_ap_name()
{
    std::string retn, err;
    shell::pmt = "Lumbrix";
    if (shell::state) {
        dbcom::dbcom_get_buffer(shell::state, "system:basicSettings:apName", retn, err);
        if (auto name = shell::reply_value(retn))
            shell::pmt = *name;
    }
    shell::prompt = shell::pmt + std::string(shell::kTopSuffix);
}

constexpr lx::Program kProgram{"cli",
                                "Usage: cli [--help | --version]\n"
                                "The access point's configuration shell: reads command lines from the\n"
                                "terminal (or standard input), walks the menus and runs their commands\n"
                                "against the configuration daemon. Type \"help\" at the prompt for every\n"
                                "menu and command; \"exit\" or end of input ends the shell.\n"
                                "\n"
                                "Options:\n"
                                "  --help     print this help and exit\n"
                                "  --version  print the version and exit\n"
                                "\n"
                                "Environment:\n"
                                "  LUMBRIX_ROOT  the device root every device path lies under (default /)\n"
                                "  _X_           a keyboard macro: Esc X types the variable's value\n"
                                "\n"
                                "Exit status: 0 when the shell ends; 2 for an unknown option.\n"};

// Ends the shell after an exception nothing caught: its message, then abort.
// Unlike the runtime's default handler it does not spell out the exception's
// type, which would link a whole name demangler into the binary.
[[noreturn]] void terminate_briefly() noexcept
{
    const auto say = [](const char* text) {
        if (::write(STDERR_FILENO, text, std::strlen(text)) < 0) {
            // nothing more to do on the way out
        }
    };
    say("cli: terminated");
    if (const std::exception_ptr e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            say(": ");
            say(x.what());
        } catch (...) {
        }
    }
    say("\n");
    std::abort();
}

}  // namespace

// The handler the runtime starts with: defined here, the default one (and
// its demangler) is never linked.
namespace __cxxabiv1 {
std::terminate_handler __terminate_handler = terminate_briefly;
}

int main(int argc, char** argv)
{
    // Only the shell's own options are looked at; its session is unchanged.
    if (auto status = lx::parse_options(argc, argv, kProgram))
        return *status;
    shell::APMODE = read_apmode();
    std::string menu_root = lx::device_path("/home/cli/menu/");
    if (::chdir(menu_root.c_str()) != 0) {
        // No menu tree: the shell still runs; completion finds nothing.
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, nullptr);
    lineedit::catch_hangup();

    shell::db_init();
    read_ap_name();

    shell::Parser parser;
    parser.start();
    try {
        for (;;) {
            std::fflush(stdout);
            auto line = lineedit::readline(shell::prompt);
            if (!line || lineedit::hung_up())
                break;  // a line read as the connection dropped is not run
            if (line->empty())
                continue;
            std::string text = shell::normalise(*line);
            const shell::CmdElements* c = shell::line_command(shell::menupath, text);
            if (!c || !shell::carries_secret(*c))
                lineedit::add_history(text);
            parser.process_line(std::move(text));
            if (lineedit::hung_up())
                break;
        }
    } catch (const shell::EndShell&) {
    }
    std::fflush(stdout);
    return 0;
}

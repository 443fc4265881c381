/*
 * Builds one getopt_long table from the program's own options plus --help and --version, and
 * answers those two at once. Every refusal goes through usage_error, so all binaries share one
 * message format and exit status 2. optind is reset on each call, and the result tells the caller
 * whether to end now or go on at optind.
 */
#include "program.h"

#include <cstdio>
#include <string>
#include <vector>

namespace lx {

namespace {

// Both codes lie above any single-byte character, so neither can equal a short-option letter or
// the '?' and ':' that getopt_long returns on errors.
constexpr int kHelp = 0x100;
constexpr int kVersion = 0x101;

}  // namespace

void print_version(std::string_view name)
{
    std::printf("%.*s %s\n", int(name.size()), name.data(), LX_VERSION);
}

int usage_error(std::string_view name, std::string_view why)
{
    std::fprintf(stderr, "%.*s: %.*s\nTry '%.*s --help' for more information.\n", int(name.size()), name.data(),
                 int(why.size()), why.data(), int(name.size()), name.data());
    return 2;
}

std::optional<int> parse_options(int argc, char** argv, const Program& program, std::span<const option> own,
                                 const OptionHandler& on_option)
{
    std::vector<option> table(own.begin(), own.end());
    table.push_back({"help", no_argument, nullptr, kHelp});
    table.push_back({"version", no_argument, nullptr, kVersion});
    table.push_back({nullptr, 0, nullptr, 0});

    // "+": options end at the first operand, so an operand is never
    // mistaken for one; ":" leaves the messages to us.
    ::opterr = 0;
    ::optind = 1;
    for (;;) {
        // optind before the call names the word about to be parsed, so a message quotes it, e.g.
        // '--bogus' for "prog --bogus x".
        const int longest_seen = ::optind;
        const int code = ::getopt_long(argc, argv, "+:", table.data(), nullptr);
        if (code == -1)
            return std::nullopt;
        if (code == kHelp) {
            std::fputs(program.help, stdout);
            return 0;
        }
        if (code == kVersion) {
            print_version(program.name);
            return 0;
        }
        const char* word = longest_seen < argc ? argv[longest_seen] : "";
        if (code == '?')
            return usage_error(program.name, std::string("unknown option '") + word + "'");
        if (code == ':')
            return usage_error(program.name, std::string("option '") + word + "' needs an argument");
        if (!on_option || !on_option(code, ::optarg))
            return usage_error(program.name, std::string("bad argument for '") + word + "'");
    }
}

}  // namespace lx

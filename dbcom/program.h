// The command line every binary shares: --help and --version next to the
// program's own options, parsed with getopt_long, and one way of refusing an
// option it does not know.
#pragma once

#include <getopt.h>

#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace lx {

struct Program {
    const char* name;  // as printed by --version
    const char* help;  // the whole --help text
};

// Called for each of the program's own options with its code and argument;
// false refuses the argument (misuse).
using OptionHandler = std::function<bool(int code, const char* arg)>;

// Parses the options before the first operand. Returns the status to end
// with at once: 0 after --help or --version, 2 after an unknown option or a
// refused argument (with a hint on stderr). Otherwise returns nothing and
// optind names the first operand.
std::optional<int> parse_options(int argc, char** argv, const Program& program,
                                 std::span<const option> own = {}, const OptionHandler& on_option = {});

// "NAME VERSION", the version every binary of this build reports.
void print_version(std::string_view name);

// "NAME: WHY" and the --help hint on stderr; returns 2.
int usage_error(std::string_view name, std::string_view why);

}  // namespace lx

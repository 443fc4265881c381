// Configurations as shell commands: the batch text that turns one
// configuration into another, in a fixed order, one section per menu. Which
// command sets which key, and how a stored value maps back to the words the
// operator types, is one table (commands.cpp); the country and time-zone
// names come from the shell's own tables.
//
// Pure: no I/O. Values are the daemon's; they are only compared and quoted
// back into command words.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace confctl {

// key -> value, as the daemon stores them.
using Config = std::map<std::string, std::string, std::less<>>;

enum class Secrets {
    omit,     // a comment names the command that sets it again
    sealed,   // the stored (sealed) value, restorable on the same device only
    changed,  // a comment says whether it changed (diff)
};

struct Plan {
    std::string text;                  // the batch file
    std::vector<std::string> skipped;  // keys whose target value no command can give
};

// The commands that turn `base` into `target`. With `all`, every setting the
// table knows is written, also where it equals `base`.
Plan commands_for(const Config& target, const Config& base, Secrets secrets, bool all = false);

// Every command path the table writes (for checking it against the shell's
// command table).
std::vector<std::string> command_paths();

// Parses a configuration file text (escaped "key value" lines).
Config parse_config(std::string_view text);

}  // namespace confctl

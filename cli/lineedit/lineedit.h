// The shell's line editor: reads one line from the terminal with in-place
// editing, history and completion against the working directory (the current
// menu's), or plain lines when standard input is not a terminal. Knows
// nothing of commands; runs nothing; restores the terminal before returning.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace lineedit {

// The inactivity time-out: a prompt left without a key for `limit` ends
// input. Zero (the start) waits for a key without limit.
void set_timeout(std::chrono::seconds limit);

// One line without its newline, or nothing at end of input: the end-of-file
// character on an empty line, a failed read, the inactivity time-out, or (not
// on a terminal) the end of the input before a newline. The interrupt and quit
// characters give an empty line and then raise SIGINT or SIGQUIT on the
// process.
std::optional<std::string> readline(std::string_view prompt);

// From now on a hang-up (SIGHUP) ends input: readline returns nothing at
// once, and hung_up() tells the caller not to start anything more.
void catch_hangup();
bool hung_up();

// Appends a copy to the history of the last 20 lines; an empty line is
// ignored, a repeated one kept.
void add_history(std::string_view line);

}  // namespace lineedit

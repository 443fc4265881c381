// The shell's line editor: reads one line from the terminal with in-place
// editing, history and completion against the working directory, or plain
// lines when standard input is not a terminal. Knows nothing of commands.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lineedit {

// Inactivity time-out in milliseconds (0: none) and the minimum byte count of
// a terminal read; the time-out command sets both.
extern int timeout;
extern int min;

// One line without its newline, or nothing at end of input (also when the
// inactivity time-out expires).
std::optional<std::string> readline(std::string_view prompt);

// Appends a copy to the history; an empty line is ignored.
void add_history(std::string_view line);

}  // namespace lineedit

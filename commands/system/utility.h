// How the maintenance commands start the device's utilities: by path, with
// an argument vector, never through a command interpreter, so that host
// names, user names, file names and URLs typed by the operator stay single
// arguments whatever they hold. A password is handed over on the utility's
// standard input (its argument is "-"), never on the command line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace commands {

// Runs the device utility at device path `path` (resolved under the device
// root) with `args` after its name, and waits for it. Its standard input is
// `secret` and a line end when given, else empty; its output goes to the
// terminal. The exit status; -1 when it could not be started; 128 plus the
// signal when a signal ended it.
int run_utility(std::string_view path, const std::vector<std::string>& args,
                std::optional<std::string_view> secret = std::nullopt);

}  // namespace commands

// How the maintenance commands start the device's utilities: by path, with
// an argument vector, never through a command interpreter, so that host
// names, user names, file names and URLs typed by the operator stay single
// arguments whatever they hold. A password is handed over on the utility's
// standard input (its argument is "-"), never on the command line.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace commands {

// The longest text handed to a utility on its standard input: it is written
// once the utility runs, and always fits the channel without waiting.
inline constexpr std::size_t kMaxUtilityInput = 1024;

struct Utility {
    // A device path, resolved under the device root; a bare name is one of
    // the system's own tools, found on the PATH.
    std::string_view path;
    std::vector<std::string> args;          // after the utility's name
    std::optional<std::string_view> input;  // a line on its standard input; none: empty input
    bool show_output = true;                // standard output to `output` as it comes; else captured
    int limit_s = 60;                       // killed after this long
    int output = 1;                         // the descriptor shown output goes to
};

struct UtilityResult {
    int status = -1;  // exit status; -1 when it could not be started; 128 + signal
    std::string out;  // standard output, when captured
    std::string err;  // standard error, always captured
    // The utility's last line on standard error: its reason for failing.
    std::string reason() const;
};

UtilityResult run_utility(const Utility& u);

// run_utility in two steps: the utility starts at construction and runs
// while the caller works on; finish() collects its output and waits for it
// (a run never finished is waited for when it goes).
class RunningUtility {
public:
    explicit RunningUtility(const Utility& u);
    ~RunningUtility();
    RunningUtility(const RunningUtility&) = delete;
    RunningUtility& operator=(const RunningUtility&) = delete;
    UtilityResult finish();

private:
    struct Run;
    std::unique_ptr<Run> run_;
    UtilityResult early_;  // what was known before it started, or why it did not
};

// The exit status of `path` run with `args` and `secret` on standard input.
int run_utility(std::string_view path, const std::vector<std::string>& args,
                std::optional<std::string_view> secret = std::nullopt);

// The longest FTP password the transfer commands pass on.
inline constexpr std::size_t kMaxFtpPassword = 128;

// True when `password` fits; otherwise prints `failed` and why, one line
// each, and nothing is started.
bool password_fits(std::string_view password, std::string_view failed);

// A transfer utility (its own connect and stall time-outs bound it; this
// limit only ends one gone astray), with `password` on its standard input.
// Its output is shown as it comes, except while the lines of a file run.
UtilityResult run_transfer(std::string_view path, std::vector<std::string> args,
                           std::optional<std::string_view> password = std::nullopt);

// A transfer utility's run as the operator sees it: on success what it
// printed; on failure `failed` and then its reason, one line each. True on
// success.
bool report_transfer(const UtilityResult& r, std::string_view failed);

}  // namespace commands

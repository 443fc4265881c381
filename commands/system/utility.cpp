// Starting device utilities with an argument vector; see utility.h.
#include "system/utility.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <utility>

#include "config/conventions.h"
#include "parser.h"
#include "device_root.h"
#include "fd.h"

extern char** environ;

namespace commands {

namespace {

// What is kept of a utility's output: its last lines are what matter.
constexpr std::size_t kMaxCaptured = 64 * 1024;

// `parent` stays with the shell; `child` becomes one of the utility's standard descriptors at
// spawn, and both close when reset or dropped.
struct Channel {
    dbcom::Fd parent, child;
};

// A pipe whose parent end is read here; both ends close on exec.
std::optional<Channel> output_channel()
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    return Channel{dbcom::Fd(fds[0]), dbcom::Fd(fds[1])};
}

// A socket pair for standard input: the parent writes with MSG_NOSIGNAL, so
// a utility that ends without reading never raises SIGPIPE in the shell.
std::optional<Channel> input_channel()
{
    int fds[2];
    // The utility's end is shut for writing, so the pair carries text one way only, toward the
    // utility.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return std::nullopt;
    ::shutdown(fds[1], SHUT_WR);
    return Channel{dbcom::Fd(fds[0]), dbcom::Fd(fds[1])};
}

void send_input(const dbcom::Fd& fd, std::string_view text)
{
    std::string line(text);
    line += '\n';
    // Far below the socket's buffer: never waits for the reader.
    while (::send(fd.get(), line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno == EINTR) {
    }
}

// Reads the captured outputs until both end or the deadline passes; false
// on the deadline.
bool collect(dbcom::Fd& out, std::string& out_text, dbcom::Fd& err, std::string& err_text,
             std::chrono::steady_clock::time_point deadline)
{
    // Each pass polls only the descriptors still open; a read of 0 bytes or an error resets one,
    // and the loop ends when both are gone.
    while (out || err) {
        pollfd fds[2];
        std::string* texts[2];
        dbcom::Fd* owners[2];
        nfds_t n = 0;
        for (auto [fd, text] : {std::pair{&out, &out_text}, std::pair{&err, &err_text}})
            if (*fd) {
                fds[n] = {fd->get(), POLLIN, 0};
                texts[n] = text;
                owners[n++] = fd;
            }
        // poll waits at most one second, so the deadline is checked again at least once a second;
        // with 2500 ms left it waits 1000 ms.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        const int r = ::poll(fds, n, int(std::min<long long>(left.count(), 1000)));
        if (r < 0 && errno != EINTR)
            return false;
        for (nfds_t i = 0; r > 0 && i < n; ++i) {
            // POLLHUP and POLLERR are read too, so a closed writer yields 0 bytes and its
            // descriptor is reset.
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buf[4096];
            const ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                owners[i]->reset();
                continue;
            }
            texts[i]->append(buf, std::size_t(got));
            // Only the last kMaxCaptured characters are kept: at 66 000 the first 464 are dropped.
            if (texts[i]->size() > kMaxCaptured)
                texts[i]->erase(0, texts[i]->size() - kMaxCaptured);
        }
    }
    return true;
}

int wait_status(pid_t pid)
{
    int status = 0;
    // Retried on EINTR; any other failure reports -1, as for a utility never started.
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    // A utility killed at its deadline with SIGKILL (9) reports 137.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

}  // namespace

// Trailing newlines go first; with one line left rfind gives npos and npos + 1 is 0. So "a\nb\n\n"
// gives "b", and "" gives "".
std::string UtilityResult::reason() const
{
    std::string_view text = err;
    while (!text.empty() && text.back() == '\n')
        text.remove_suffix(1);
    return std::string(text.substr(text.rfind('\n') + 1));
}

struct RunningUtility::Run {
    pid_t pid = -1;
    std::optional<Channel> out, err;
    int limit_s = 0;
    std::chrono::steady_clock::time_point deadline;
};

// Any early return leaves run_->pid at -1, so finish() returns early_ with status -1.
RunningUtility::RunningUtility(const Utility& u) : run_(std::make_unique<Run>())
{
    // Bounded before anything starts: the input must fit the channel.
    if (u.input && u.input->size() >= kMaxUtilityInput) {
        // The check is >= because a newline is added: 1023 characters plus it fill 1024 bytes.
        early_.err = "input longer than " + std::to_string(kMaxUtilityInput - 1) + " characters\n";
        return;
    }
    // Buffered shell output comes out before anything the utility writes to the same descriptors.
    std::fflush(stdout);
    std::fflush(stderr);
    // A name with a slash is resolved by lx::device_path; a bare name is searched on PATH by
    // posix_spawnp.
    const std::string file = u.path.find('/') == std::string_view::npos ? std::string(u.path) : lx::device_path(u.path);
    std::vector<std::string> words;
    words.emplace_back(u.path.substr(u.path.rfind('/') + 1));
    words.insert(words.end(), u.args.begin(), u.args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    std::optional<Channel> in, out, err = output_channel();
    if (u.input)
        in = input_channel();
    if (!u.show_output)
        out = output_channel();
    // A channel that could not be made ends the start; the Fds already opened close as the
    // Channels go.
    if (!err || (u.input && !in) || (!u.show_output && !out))
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Without input the utility reads nothing: the terminal stays the shell's.
    if (in)
        posix_spawn_file_actions_adddup2(&actions, in->child.get(), 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (out)
        posix_spawn_file_actions_adddup2(&actions, out->child.get(), 1);
    else if (u.output != 1)
        posix_spawn_file_actions_adddup2(&actions, u.output, 1);
    posix_spawn_file_actions_adddup2(&actions, err->child.get(), 2);
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, file.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return;
    // The child end closes in the shell before the text is sent and the parent end after it, so
    // the utility reads the line, then end of input.
    if (in) {
        in->child.reset();
        send_input(in->parent, *u.input);
        in->parent.reset();
    }
    // The shell's copies of the write ends must go, or collect() would never see end of file.
    err->child.reset();
    if (out)
        out->child.reset();
    run_->pid = pid;
    run_->out = std::move(out);
    run_->err = std::move(err);
    run_->limit_s = u.limit_s;
    // The limit counts from the start, so time spent before finish() is part of it.
    run_->deadline = std::chrono::steady_clock::now() + std::chrono::seconds(u.limit_s);
}

RunningUtility::~RunningUtility()
{
    if (run_ && run_->pid > 0)
        (void)finish();
}

UtilityResult RunningUtility::finish()
{
    UtilityResult result = std::move(early_);
    if (!run_ || run_->pid <= 0)
        return result;
    Run& r = *run_;
    dbcom::Fd none;
    // Without captured output an empty Fd stands in, which collect() treats as ended. A utility
    // killed at the deadline is still waited for.
    if (!collect(r.out ? r.out->parent : none, result.out, r.err->parent, result.err, r.deadline)) {
        ::kill(r.pid, SIGKILL);
        result.err += "did not finish within " + std::to_string(r.limit_s) + " s\n";
    }
    result.status = wait_status(std::exchange(r.pid, -1));
    return result;
}

UtilityResult run_utility(const Utility& u)
{
    return RunningUtility(u).finish();
}

int run_utility(std::string_view path, const std::vector<std::string>& args, std::optional<std::string_view> secret)
{
    return run_utility(Utility{path, args, secret}).status;
}

bool password_fits(std::string_view password, std::string_view failed)
{
    if (password.size() <= kMaxFtpPassword)
        return true;
    say(failed);
    say("password longer than " + std::to_string(kMaxFtpPassword) + " characters");
    return false;
}

UtilityResult run_transfer(std::string_view path, std::vector<std::string> args,
                           std::optional<std::string_view> password)
{
    constexpr int kTransferLimitS = 3600;
    // While a file runs, output is captured instead of shown; report_transfer prints it on
    // success.
    return run_utility({path, std::move(args), password, !shell::running_file(), kTransferLimitS});
}

bool report_transfer(const UtilityResult& r, std::string_view failed)
{
    if (r.status == 0) {
        // Output shown as it came was not captured, so nothing is written here for it.
        std::fwrite(r.out.data(), 1, r.out.size(), stdout);
        return true;
    }
    say(failed);
    if (const std::string why = r.reason(); !why.empty())
        say(why);
    return false;
}

}  // namespace commands

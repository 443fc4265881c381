// The terminal edge of the editor: the editing mode on descriptor 0 (set on
// entry, restored on every way out), key reads that honour the inactivity
// time-out, the window's width and its changes (SIGWINCH), the one write per
// flush to descriptor 1, the signal an interrupt or quit character asks for,
// and plain line reads when descriptor 0 is not a terminal. The operator's
// keys are the only input; nothing is run.
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <optional>
#include <utility>

#include "editor.h"
#include "lineedit.h"

namespace lineedit {

namespace {

std::chrono::seconds inactivity_limit{0};

History& history()
{
    static History h;
    return h;
}

Editor& editor()
{
    static Editor e(history());
    return e;
}

termios saved_modes;
bool modes_saved = false;
SpecialChars special;

volatile sig_atomic_t window_changed = 0;
volatile sig_atomic_t hangup = 0;
extern "C" void on_winch(int) { window_changed = 1; }
extern "C" void on_hangup(int) { hangup = 1; }

// With 0: saves the terminal's settings, takes its five editing characters
// from them and sets the editing mode (no signals, no canonical lines, no
// echo, no parity check or stripping of the eighth bit). With 1: restores
// what was saved. Reads are timed by TerminalIo, not by VTIME, whose 25.5 s
// ceiling would cut long time-outs short.
void rl_ttyset(int reset)
{
    if (reset) {
        if (modes_saved && ::tcsetattr(0, TCSADRAIN, &saved_modes) != 0)
            std::perror("tcsetattr");
        modes_saved = false;
        return;
    }
    if (::tcgetattr(0, &saved_modes) != 0) {
        std::perror("tcgetattr");
        special = {};
        return;
    }
    modes_saved = true;
    auto take = [](int index) -> std::optional<unsigned char> {
        const cc_t c = saved_modes.c_cc[index];
        return c == _POSIX_VDISABLE ? std::nullopt : std::optional<unsigned char>(c);
    };
    special = {take(VERASE), take(VKILL), take(VEOF), take(VINTR), take(VQUIT)};
    termios raw = saved_modes;
    raw.c_lflag &= ~static_cast<tcflag_t>(ISIG | ICANON | ECHO);
    raw.c_iflag &= ~static_cast<tcflag_t>(INPCK | ISTRIP);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (::tcsetattr(0, TCSADRAIN, &raw) != 0)
        std::perror("tcsetattr");
}

// The editing mode for the guard's lifetime: restored on every way out.
// SIGWINCH is caught meanwhile; it and SIGHUP are held back except while a
// key is awaited, so that neither is missed between a check and a wait.
class EditingMode {
public:
    EditingMode()
    {
        rl_ttyset(0);
        struct sigaction sa {};
        sa.sa_handler = on_winch;
        sigemptyset(&sa.sa_mask);
        ::sigaction(SIGWINCH, &sa, &old_action_);
        sigset_t held;
        sigemptyset(&held);
        sigaddset(&held, SIGWINCH);
        sigaddset(&held, SIGHUP);
        ::sigprocmask(SIG_BLOCK, &held, &old_mask_);
        waiting_mask_ = old_mask_;
        sigdelset(&waiting_mask_, SIGWINCH);
        sigdelset(&waiting_mask_, SIGHUP);
    }
    ~EditingMode()
    {
        ::sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
        ::sigaction(SIGWINCH, &old_action_, nullptr);
        rl_ttyset(1);
    }
    EditingMode(const EditingMode&) = delete;
    EditingMode& operator=(const EditingMode&) = delete;
    const sigset_t& waiting_mask() const { return waiting_mask_; }

private:
    struct sigaction old_action_ {};
    sigset_t old_mask_{}, waiting_mask_{};
};

// Keys from descriptor 0, one byte a read. With a time-out set, a wait that
// sees no byte within it ends input; a change of window size does not restart
// that time.
class TerminalIo : public KeyIo {
public:
    explicit TerminalIo(const EditingMode& mode) : mode_(mode) {}

    std::optional<unsigned char> key() override
    {
        using clock = std::chrono::steady_clock;
        if (inactivity_limit.count() > 0 && !deadline_)
            deadline_ = clock::now() + inactivity_limit;
        for (;;) {
            if (hangup)
                return std::nullopt;
            if (window_changed) {
                window_changed = 0;
                resized_ = true;
                return std::nullopt;
            }
            timespec wait{}, *limit = nullptr;
            if (deadline_) {
                const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(*deadline_ - clock::now());
                if (left.count() <= 0)
                    return std::nullopt;
                wait = {static_cast<time_t>(left.count() / 1000000000), static_cast<long>(left.count() % 1000000000)};
                limit = &wait;
            }
            pollfd p{0, POLLIN, 0};
            const int r = ::ppoll(&p, 1, limit, &mode_.waiting_mask());
            if (r < 0 && errno != EINTR)
                return std::nullopt;
            if (r <= 0)
                continue;  // a signal, or the time is up: both looked at above
            unsigned char c;
            const ssize_t n = ::read(0, &c, 1);
            if (n == 1) {
                deadline_.reset();
                return c;
            }
            if (n < 0 && errno == EINTR)
                continue;  // a signal is not end of input
            return std::nullopt;
        }
    }

    bool resized() override { return std::exchange(resized_, false); }

    // The window's width; 80 where the terminal does not say.
    std::size_t columns() override
    {
        winsize ws{};
        if (::ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0)
            return ws.ws_col;
        if (::ioctl(0, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0)
            return ws.ws_col;
        return 80;
    }

    void write(std::string_view bytes) override
    {
        while (!bytes.empty()) {
            const ssize_t n = ::write(1, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR)
                continue;  // retried: a signal must not lose screen output
            if (n <= 0)
                return;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }

private:
    const EditingMode& mode_;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    bool resized_ = false;
};

// Standard input is not a terminal: bytes up to a newline. A last line
// without its newline is not a line and is dropped. Nothing past the newline
// is taken, since what follows is for whoever reads next (a command the line
// starts, its question): a regular file is read a block at a time and its
// offset set back to just after the line, anything else a byte at a time.
std::optional<std::string> read_plain()
{
    struct stat st {};
    const bool regular = ::fstat(0, &st) == 0 && S_ISREG(st.st_mode);
    std::string line;
    char block[1024];
    for (;;) {
        if (hangup)
            return std::nullopt;
        const ssize_t n = ::read(0, block, regular ? sizeof block : 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::nullopt;
        const std::string_view got(block, static_cast<std::size_t>(n));
        const std::size_t end = got.find('\n');
        if (end == std::string_view::npos) {
            line += got;
            continue;
        }
        line += got.substr(0, end);
        if (const off_t past = static_cast<off_t>(got.size() - end - 1); past > 0)
            ::lseek(0, -past, SEEK_CUR);
        return line;
    }
}

}  // namespace

std::optional<std::string> readline(std::string_view prompt)
{
    if (!::isatty(0))
        return read_plain();
    Result r;
    {
        EditingMode mode;
        TerminalIo io(mode);
        r = editor().read_line(prompt, io, special);
    }
    switch (r.outcome) {
    case Outcome::line: return std::move(r.line);
    case Outcome::end: return std::nullopt;
    case Outcome::interrupt: ::kill(::getpid(), SIGINT); return std::string();
    case Outcome::quit: ::kill(::getpid(), SIGQUIT); return std::string();
    }
    return std::nullopt;
}

// Restarting calls keep a command that is running undisturbed: it finishes
// (its store transaction included) before the shell looks at the flag.
void catch_hangup()
{
    struct sigaction sa {};
    sa.sa_handler = on_hangup;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGHUP, &sa, nullptr);
}

bool hung_up() { return hangup != 0; }

void set_timeout(std::chrono::seconds limit) { inactivity_limit = limit; }

void add_history(std::string_view line) { history().add(line); }

}  // namespace lineedit

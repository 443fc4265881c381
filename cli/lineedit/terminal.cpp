// The terminal edge of the editor: the editing mode on descriptor 0 (set on
// entry, restored on every way out), key reads that honour the inactivity
// time-out, the one write per flush to descriptor 1, the signal an interrupt
// or quit character asks for, and plain line reads when descriptor 0 is not
// a terminal. The operator's keys are the only input; nothing is run.
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>

#include "editor.h"
#include "lineedit.h"

namespace lineedit {

int timeout = 0;
int min = 1;

namespace {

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
class EditingMode {
public:
    EditingMode() { rl_ttyset(0); }
    ~EditingMode() { rl_ttyset(1); }
    EditingMode(const EditingMode&) = delete;
    EditingMode& operator=(const EditingMode&) = delete;
};

// Keys from descriptor 0, one byte a read. With `min` 0 a read that sees no
// byte within `timeout` milliseconds ends input; the whole time-out is waited
// in poll, across interrupted waits.
class TerminalIo : public KeyIo {
public:
    std::optional<unsigned char> key() override
    {
        if (min == 0 && !wait_readable(timeout))
            return std::nullopt;
        unsigned char c;
        for (;;) {
            const ssize_t n = ::read(0, &c, 1);
            if (n == 1)
                return c;
            if (n < 0 && errno == EINTR)
                continue;  // a signal is not end of input
            return std::nullopt;
        }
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
    static bool wait_readable(int ms)
    {
        using clock = std::chrono::steady_clock;
        const auto deadline = clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
            pollfd p{0, POLLIN, 0};
            const int r = ::poll(&p, 1, left > 0 ? static_cast<int>(std::min<long long>(left, INT_MAX)) : 0);
            if (r > 0)
                return true;  // a byte, or hang-up/error that the read reports
            if (r == 0 || errno != EINTR)
                return false;
        }
    }
};

// Standard input is not a terminal: bytes up to a newline. A last line
// without its newline is not a line and is dropped.
std::optional<std::string> read_plain()
{
    std::string line;
    for (;;) {
        char c;
        const ssize_t n = ::read(0, &c, 1);  // one byte: what follows stays for the commands we start
        if (n < 0 && errno == EINTR)
            continue;
        if (n != 1)
            return std::nullopt;
        if (c == '\n')
            return line;
        line.push_back(c);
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
        TerminalIo io;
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

void add_history(std::string_view line) { history().add(line); }

}  // namespace lineedit

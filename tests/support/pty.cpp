// Pseudo-terminal harness: opens a master/slave pair, makes the slave the
// controlling terminal of a new session for the child, and reads the master.
#include "pty.h"

#include "harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace lxtest {

namespace {

// Cells a character takes on the emulated terminal: two for the East Asian
// wide ranges and most emoji, none for combining marks, else one.
std::size_t cells_of(char32_t c)
{
    // Zero-width characters: combining diacritics, zero-width space and direction marks, and the
    // emoji variation selector.
    if ((c >= 0x300 && c <= 0x36f) || (c >= 0x200b && c <= 0x200f) || c == 0xfe0f)
        return 0;
    if ((c >= 0x1100 && c <= 0x115f) || (c >= 0x2e80 && c <= 0xa4cf && c != 0x303f) || (c >= 0xac00 && c <= 0xd7a3) ||
        (c >= 0xf900 && c <= 0xfaff) || (c >= 0xfe30 && c <= 0xfe4f) || (c >= 0xff00 && c <= 0xff60) ||
        (c >= 0xffe0 && c <= 0xffe6) || (c >= 0x1f300 && c <= 0x1f64f) || (c >= 0x1f900 && c <= 0x1f9ff) ||
        (c >= 0x20000 && c <= 0x3fffd))
        return 2;
    return 1;
}

// Takes a complete 2-, 3- or 4-byte sequence. The lead keeps 5, 4 or 3 bits and each continuation
// adds 6, e.g. C3 A9 gives 3 << 6 | 0x29 = U+00E9.
char32_t decode(const std::string& s)
{
    const unsigned char lead = static_cast<unsigned char>(s[0]);
    char32_t c = s.size() == 2 ? lead & 0x1f : s.size() == 3 ? lead & 0x0f : lead & 0x07;
    for (std::size_t i = 1; i < s.size(); ++i)
        c = c << 6 | (static_cast<unsigned char>(s[i]) & 0x3f);
    return c;
}

std::string rstrip(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

}  // namespace

// Rows are created down to r and padded with spaces to the current width, so any column below
// width_ can be indexed.
std::vector<std::string>& Screen::cells(std::size_t r)
{
    while (rows_.size() <= r)
        rows_.emplace_back();
    std::vector<std::string>& row = rows_[r];
    if (row.size() < width_)
        row.resize(width_, " ");
    return row;
}

// A character that would overrun the edge first wraps to the next row, e.g. a wide one at column
// 79 of 80. A wide character's second cell holds "", so row() adds no space for it.
void Screen::put(std::string ch, std::size_t w)
{
    if (w == 0) {  // a combining mark joins the character before it
        if (col_ > 0)
            cells(row_)[col_ - 1] += ch;
        return;
    }
    if (col_ + w > width_) {
        col_ = 0;
        cells(++row_);
    }
    std::vector<std::string>& row = cells(row_);
    row[col_] = std::move(ch);
    if (w == 2)
        row[col_ + 1] = "";
    col_ += w;
}

// Only the first parameter counts, with a missing one or 0 meaning 1; ESC [ 3 D moves three left.
// K clears to the end of the row, and J also drops every row below.
void Screen::control(char final, const std::string& params)
{
    const std::size_t n = params.empty() ? 1 : std::max(1ul, std::stoul(params.substr(0, params.find(';'))));
    switch (final) {
    case 'A': row_ = row_ >= n ? row_ - n : 0; break;
    case 'B': cells(row_ += n); break;
    case 'C': col_ = std::min(col_ + n, width_ - 1); break;
    case 'D': col_ = col_ >= n ? col_ - n : 0; break;
    case 'J':
    case 'K': {
        std::vector<std::string>& row = cells(row_);
        for (std::size_t c = std::min(col_, width_); c < row.size(); ++c)
            row[c] = " ";
        if (final == 'J')
            rows_.resize(row_ + 1);
        break;
    }
    default: break;
    }
    if (col_ > width_)
        col_ = width_;
}

// State carries across calls, so sequences split between reads still work. After ESC, only '['
// starts a control sequence; any other byte is dropped. Parameters gather until a final byte in
// 0x40..0x7e.
void Screen::feed(std::string_view bytes)
{
    for (char ch : bytes) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (state_ == escape) {
            state_ = c == '[' ? csi : plain;
            params_.clear();
            continue;
        }
        if (state_ == csi) {
            if (c >= 0x40 && c <= 0x7e) {
                state_ = plain;
                control(static_cast<char>(c), params_);
            } else {
                params_ += static_cast<char>(c);
            }
            continue;
        }
        // A byte that is not a continuation cuts the character short: one replacement mark is
        // shown, then the byte is handled afresh.
        if (utf8_need_ > 0) {
            if ((c & 0xc0) == 0x80) {
                utf8_ += static_cast<char>(c);
                if (utf8_.size() == utf8_need_) {
                    utf8_need_ = 0;
                    put(utf8_, cells_of(decode(utf8_)));
                }
                continue;
            }
            utf8_need_ = 0;
            put("\xef\xbf\xbd", 1);  // an unfinished character shows as the replacement mark
        }
        if (c >= 0x80) {
            // C2..DF, E0..EF and F0..F4 announce 2, 3 or 4 bytes; any other byte from 0x80 up is a
            // replacement mark.
            utf8_need_ = c >= 0xf0 && c <= 0xf4 ? 4 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xc2 && c <= 0xdf ? 2 : 0;
            if (utf8_need_ == 0)
                put("\xef\xbf\xbd", 1);
            utf8_.assign(1, static_cast<char>(c));
            continue;
        }
        // \n moves down without returning to column 0, so output needs \r as well; tab and other
        // controls below 0x20 are ignored.
        switch (c) {
        case '\r': col_ = 0; break;
        case '\n': cells(++row_); break;
        case '\b':
            if (col_ > 0)
                --col_;
            break;
        case '\a': ++bells_; break;
        case 0x1b: state_ = escape; break;
        default:
            if (c >= 0x20)
                put(std::string(1, static_cast<char>(c)), 1);
        }
    }
}

// Text on screen is cut to the new width, not rewrapped.
void Screen::resize(std::size_t width)
{
    width_ = width;
    for (auto& row : rows_)
        if (row.size() > width_)
            row.resize(width_);
    col_ = std::min(col_, width_ - 1);
}

std::string Screen::row(std::size_t r) const
{
    std::string s;
    if (r < rows_.size())
        for (const std::string& cell : rows_[r])
            s += cell;
    return rstrip(s);
}

std::string Screen::cursor_row() const { return row(row_); }

// Every row but the last is padded to full width, so a line the terminal wrapped reads back as one
// line.
std::string Screen::joined(std::size_t first) const
{
    std::string all;
    for (std::size_t r = first; r < rows_.size(); ++r) {
        std::string row = this->row(r);
        if (r + 1 < rows_.size())
            row.resize(width_, ' ');
        all += row;
    }
    return rstrip(all);
}

std::string Screen::text() const
{
    std::string t;
    for (std::size_t i = 0; i < rows_.size(); ++i)
        t += (i ? "\n" : "") + row(i);
    return t;
}

// setsid leaves the test's session so that TIOCSCTTY can make the slave the controlling terminal.
Pty::Pty(const std::vector<std::string>& argv, const std::string& root, const std::vector<std::string>& env)
{
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        throw std::runtime_error("no pseudo-terminal");
    const std::string slave_name = ::ptsname(master_);
    pid_ = ::fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        ::setsid();
        const int slave = ::open(slave_name.c_str(), O_RDWR);
        if (slave < 0)
            std::_Exit(127);
        ::ioctl(slave, TIOCSCTTY, 0);
        // A known terminal: the usual editing characters, 80 by 24.
        termios t{};
        ::tcgetattr(slave, &t);
        // Canonical mode, echo and signal keys are forced on, whatever the pty started with.
        t.c_lflag |= ISIG | ICANON | ECHO;
        t.c_iflag |= INPCK;  // the editor clears it; it must come back
        t.c_cc[VERASE] = 0x7f;
        t.c_cc[VKILL] = 0x15;
        t.c_cc[VEOF] = 0x04;
        t.c_cc[VINTR] = 0x03;
        t.c_cc[VQUIT] = 0x1c;
        ::tcsetattr(slave, TCSANOW, &t);
        winsize ws{24, 80, 0, 0};
        ::ioctl(slave, TIOCSWINSZ, &ws);
        ::dup2(slave, 0);
        ::dup2(slave, 1);
        ::dup2(slave, 2);
        if (slave > 2)
            ::close(slave);
        ::signal(SIGPIPE, SIG_DFL);
        const rlimit no_core{0, 0};  // a quit character must not leave core files behind
        ::setrlimit(RLIMIT_CORE, &no_core);
        // run_program ignores SIGPIPE in the test process, and an ignored signal stays ignored
        // across exec, hence the reset above.
        exec_program(argv, root, env);
    }
}

// The program is killed only when wait_exit has not already collected its status.
Pty::~Pty()
{
    if (pid_ > 0 && status_ < 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0)
        ::close(master_);
}

// Pending output is drained first so it is laid out at the old width; the new size reaches the
// program as SIGWINCH.
void Pty::resize(unsigned short rows, unsigned short cols)
{
    while (read_some(50)) {
    }
    const winsize ws{rows, cols, 0, 0};
    ::ioctl(master_, TIOCSWINSZ, &ws);
    screen_.resize(cols);
}

// A partial write resumes where it stopped and EINTR retries it; any other failure drops the
// remaining keys.
void Pty::send(std::string_view keys)
{
    while (!keys.empty()) {
        const ssize_t n = ::write(master_, keys.data(), keys.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        keys.remove_prefix(static_cast<std::size_t>(n));
    }
}

// The same bytes go raw to out_ for expect and to the screen model; false means nothing came
// within ms or the terminal closed.
bool Pty::read_some(int ms)
{
    pollfd p{master_, POLLIN, 0};
    const int r = ::poll(&p, 1, ms);
    if (r <= 0)
        return false;
    char buf[4096];
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0)
        return false;  // EIO once the program has gone
    out_.append(buf, static_cast<std::size_t>(n));
    screen_.feed(std::string_view(buf, static_cast<std::size_t>(n)));
    return true;
}

// The search starts at seen_ and moves it past the match, so the same prompt expected twice must
// be printed twice.
bool Pty::expect(std::string_view text, int ms)
{
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const std::size_t at = out_.find(text, seen_);
        if (at != std::string::npos) {
            seen_ = at + text.size();
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        if (left <= 0)
            return false;
        // After the terminal closes, read_some returns at once, and the sleep stops the loop from
        // spinning.
        if (!read_some(static_cast<int>(left)) && clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));  // closed: nothing more will come
    }
}

// The predicate sees the screen model; on success all output so far counts as seen by later expect
// calls.
bool Pty::wait_until(const std::function<bool(const Screen&)>& done, int ms)
{
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::milliseconds(ms);
    while (!done(screen_)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        if (left <= 0)
            return false;
        if (!read_some(static_cast<int>(left)))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    seen_ = out_.size();
    return true;
}

bool Pty::expect_row(const std::string& row, int ms)
{
    return wait_until([&](const Screen& s) { return s.cursor_row() == row; }, ms);
}

// The read continues for the whole period even after output stops.
void Pty::drain(int ms)
{
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::milliseconds(ms);
    while (clock::now() < deadline)
        if (!read_some(static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count())))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    seen_ = out_.size();
}

// A timeout returns -1 with status_ still -1, so the destructor kills the program. After the
// program is reaped, any buffered output is read without waiting.
int Pty::wait_exit(int ms)
{
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::milliseconds(ms);
    while (status_ < 0) {
        int st = 0;
        const pid_t r = ::waitpid(pid_, &st, WNOHANG);
        if (r == pid_) {
            // Same rule as wait_status, e.g. 131 when a quit character raises SIGQUIT.
            status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            break;
        }
        if (clock::now() >= deadline)
            return -1;
        read_some(20);  // keep the terminal drained so the program never blocks writing
    }
    while (read_some(0)) {
    }
    return status_;
}

}  // namespace lxtest

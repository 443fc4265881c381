// A pseudo-terminal for end-to-end tests: runs a program (the shell, as a
// rule) as the session leader of a fresh 80x24 terminal, types keys into it
// and reads what it draws. Screen replays the drawn bytes the way a plain
// terminal would, so tests compare the final screen instead of escape bytes.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lxtest {

// Keys by name, as a terminal sends them.
namespace keys {
constexpr char ctl(char c) { return static_cast<char>(c & 0x1f); }
inline const std::string up = "\x1b[A", down = "\x1b[B", right = "\x1b[C", left = "\x1b[D";
inline const std::string esc = "\x1b", enter = "\r", tab = "\t", erase = "\x7f";
}  // namespace keys

// Carriage return, line feed, backspace and printable bytes on an 80-column
// screen that scrolls without limit; a bell is counted; escape sequences are
// skipped. Wraps at the right margin as terminals do.
class Screen {
public:
    void feed(std::string_view bytes);
    const std::vector<std::string>& rows() const { return rows_; }
    // Row r and the row the cursor is on, trailing blanks removed.
    std::string row(std::size_t r) const;
    std::string cursor_row() const;
    std::size_t cursor_col() const { return col_; }
    int bells() const { return bells_; }
    std::string text() const;  // every row, trailing blanks removed, joined by '\n'

private:
    std::vector<std::string> rows_{std::string()};
    std::size_t row_ = 0, col_ = 0;
    int bells_ = 0;
    enum { plain, escape, csi } state_ = plain;
};

class Pty {
public:
    // Starts argv[0] with LUMBRIX_ROOT=root (when not empty), extra "NAME=value"
    // entries and the working directory unchanged.
    Pty(const std::vector<std::string>& argv, const std::string& root, const std::vector<std::string>& env = {});
    ~Pty();  // kills the program if it still runs
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    void send(std::string_view keys);
    // Reads until `text` appears in the output after the last match, or the
    // time is up; true when it appeared.
    bool expect(std::string_view text, int ms = 5000);
    // Reads until `done` holds for the screen, or the time is up; true when
    // it held. expect_row waits for the cursor's row to read `row`.
    bool wait_until(const std::function<bool(const Screen&)>& done, int ms = 5000);
    bool expect_row(const std::string& row, int ms = 5000);
    // Reads whatever arrives within `ms`.
    void drain(int ms = 200);
    // Waits for the program to end: its exit status, 128 + signal, or -1 when
    // it still runs after `ms`.
    int wait_exit(int ms = 5000);

    const std::string& output() const { return out_; }
    const Screen& screen() const { return screen_; }
    pid_t pid() const { return pid_; }

private:
    bool read_some(int ms);
    int master_ = -1;
    pid_t pid_ = -1;
    int status_ = -1;
    std::string out_;
    std::size_t seen_ = 0;
    Screen screen_;
};

}  // namespace lxtest

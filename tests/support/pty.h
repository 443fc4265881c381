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

// What a terminal with automatic margins would show: carriage return, line
// feed, backspace, UTF-8 text (wide characters take two cells, a character
// that does not fit in the row wraps whole), and the cursor sequences
// ESC [ n A/B/C/D, ESC [ J and ESC [ K; other escape sequences are skipped,
// bells counted. A character written in the last column leaves the cursor
// there until the next one wraps. The screen scrolls without limit and does
// not reflow its rows when its width changes.
class Screen {
public:
    explicit Screen(std::size_t width = 80) : width_(width) {}
    void feed(std::string_view bytes);
    void resize(std::size_t width);
    std::size_t width() const { return width_; }
    // Row r and the row the cursor is on, trailing blanks removed.
    std::string row(std::size_t r) const;
    std::string cursor_row() const;
    std::size_t cursor_line() const { return row_; }
    std::size_t cursor_col() const { return col_; }  // in cells; the width itself just after the last one
    std::size_t row_count() const { return rows_.size(); }
    int bells() const { return bells_; }
    std::string text() const;  // every row, trailing blanks removed, joined by '\n'
    // The rows from `first` on as one text, the way the terminal wrapped
    // them: a row runs straight into the next; trailing blanks removed.
    std::string joined(std::size_t first) const;

private:
    void put(std::string ch, std::size_t w);
    void control(char final, const std::string& params);
    std::vector<std::string>& cells(std::size_t r);
    std::size_t width_;
    std::vector<std::vector<std::string>> rows_{{}};  // one text a cell; "" behind a wide character
    std::size_t row_ = 0, col_ = 0;
    int bells_ = 0;
    enum { plain, escape, csi } state_ = plain;
    std::string params_, utf8_;
    std::size_t utf8_need_ = 0;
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
    // Gives the terminal a new size (the program is told with SIGWINCH),
    // after reading what was drawn for the old one.
    void resize(unsigned short rows, unsigned short cols);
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

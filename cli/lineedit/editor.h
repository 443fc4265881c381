// The editing core: one line buffer with cursor and mark, the kill buffer,
// the repeat count, the two key tables and everything they do, drawn on a
// terminal of the width the KeyIo reports. Lines longer than a row wrap; the
// core keeps its own picture of what the screen shows and sends only what
// changed. Within a row it moves with backspace and carriage return alone;
// it goes up a row with the one cursor-up sequence every terminal knows.
// The line is bytes: well-formed UTF-8 is shown as its characters (wide ones
// take two columns), any other byte in its escaped form. Pure: keys come
// from a KeyIo and display bytes go back to it, so the core runs the same on
// a terminal and in a test. It never touches the terminal's modes and never
// sends signals; it reports what ended the line.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "complete.h"
#include "history.h"

namespace lineedit {

// Where the core's bytes come from and go to.
class KeyIo {
public:
    virtual ~KeyIo() = default;
    // The next key byte, or nothing when input has ended (end of file, a
    // failed read, the inactivity time-out) or the window changed size.
    virtual std::optional<unsigned char> key() = 0;
    virtual void write(std::string_view bytes) = 0;
    // True once after key() gave nothing because the window changed size.
    virtual bool resized() { return false; }
    // The screen's width in columns.
    virtual std::size_t columns() { return 80; }
};

// The terminal's own editing characters; nothing when disabled there.
struct SpecialChars {
    std::optional<unsigned char> rl_erase, rl_kill, rl_eof, rl_intr, rl_quit;
};

enum class Outcome {
    line,       // a line was accepted
    end,        // end of input: the end-of-file character on an empty line, or no more bytes
    interrupt,  // the interrupt character: an empty line, then SIGINT
    quit,       // the quit character: an empty line, then SIGQUIT
};

struct Result {
    Outcome outcome;
    std::string line;  // the accepted text; empty otherwise
};

// Reads one line through `io`, with `history` for recall (the caller adds the
// accepted line itself). State that outlives a line (the kill buffer, the
// meta-character display, the last search pattern, macro text not yet played)
// is kept in the object. Keyboard macros come from `_X_` environment values.
class Editor {
public:
    explicit Editor(History& history, Lister lister = list_directory);
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    Result read_line(std::string_view prompt, KeyIo& io, const SpecialChars& special);

    bool rl_meta_chars = true;  // show high bytes as M-x and take them as ESC x

private:
    // What an operation leaves: nothing to do, a redraw up to the cursor, or
    // the end of the line (accepted, end-of-file character, input gone, signal).
    enum class St { stay, move, done, eof, gone, signal };
    using Op = St (Editor::*)();
    struct Binding {
        unsigned char key;
        Op op;
    };
    static const Binding single_keys[];
    static const Binding esc_keys[];

    // Operations of the key tables.
    St beg_line();
    St end_line();
    St fd_char();
    St bk_char();
    St del_char();
    St bk_del_char();
    St complete_word();
    St list_possible();
    St accept();
    St kill_line();
    St redisplay();
    St h_next();
    St h_prev();
    St h_first();
    St h_last();
    St h_search();
    St transpose();
    St quote();
    St wipe();
    St exchange();
    St yank();
    St meta();
    St move_to_char();
    St ring_bell();
    St bk_kill_word();
    St fd_kill_word();
    St set_mark();
    St last_argument();
    St bk_word();
    St fd_word();
    St lower_word();
    St upper_word();
    St toggle_meta();
    St copy_region();
    St macro(unsigned char letter);

    St edit();
    St dispatch(unsigned char c);
    St special(unsigned char c);
    St high_byte(unsigned char c);
    St sequence(unsigned char introducer);
    std::optional<unsigned char> next_key();
    void flush();

    // Display: what the screen shows of the prompt and the line, one glyph a
    // character, each at its row and column below the prompt's first row.
    struct Glyph {
        std::string text;       // sent to the terminal ("\t" is drawn as blanks)
        std::size_t width = 0;  // columns (a tab's depends on where it falls)
        std::size_t bytes = 0;  // bytes of the line it stands for
    };
    struct Pos {
        std::size_t row = 0, col = 0;  // col == width of the screen: just filled the row
        bool operator==(const Pos&) const = default;
    };
    static constexpr std::size_t nowhere = static_cast<std::size_t>(-1);
    std::vector<Glyph> glyphs_of(std::string_view text) const;
    void lay_out();
    void put(std::size_t k);
    void blank(std::size_t n);
    void move_to(std::size_t k);
    void refresh();
    void fresh_screen();
    void below_line();
    void resize();
    std::size_t linear(Pos p) const { return p.row * cols_ + p.col; }

    // The line as characters: a well-formed UTF-8 character (with any
    // zero-width marks that follow it) or a single other byte.
    std::size_t next_char(std::size_t i) const;
    std::size_t prev_char(std::size_t i) const;
    std::size_t chars_forward(std::size_t i, long n) const;
    std::size_t chars_backward(std::size_t i, long n) const;
    void snap();

    // Buffer changes; each says how to go on, and the screen follows.
    St insert(std::string_view text);
    St insert_char(unsigned char c);
    St delete_chars(std::size_t count);
    St delete_bytes(std::size_t n);
    St replace_line(std::string_view text);
    St from_history(std::optional<std::string> text);
    St change_case(bool upper);
    std::string take_word();
    void show_list(const std::vector<std::string>& names);
    void push_back(unsigned char c, bool from_macro);
    long count_or(long fallback) const { return count_ < 0 ? fallback : count_; }

    History& history_;
    Lister lister_;
    KeyIo* io_ = nullptr;
    SpecialChars special_;
    std::string prompt_;
    std::string line_;
    std::size_t point_ = 0;
    std::size_t mark_ = 0;
    long count_ = -1;
    bool keep_count_ = false;
    std::string out_;
    std::string kill_;
    std::deque<std::pair<unsigned char, bool>> pending_;  // pushed-back keys and macro text, with
    bool last_from_macro_ = false;                        // whether they came from a macro
    bool searching_ = false;
    std::string last_pattern_;
    Outcome signal_ = Outcome::line;

    std::size_t cols_ = 80;
    std::vector<Glyph> glyphs_;  // as drawn
    std::vector<Pos> pos_{Pos{}};  // where each glyph starts, then the end
    Pos cur_;                      // the terminal's cursor
    std::size_t cur_glyph_ = 0;    // the glyph it stands on, or nowhere (past the text)
};

}  // namespace lineedit

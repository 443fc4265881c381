// The editing core driven with symbolic keys: what each key does to the
// line, the cursor and the screen, the history walks and search, and the
// ways a line can end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "editor.h"
#include "pty.h"

namespace {

using lineedit::Editor;
using lineedit::History;
using lineedit::Outcome;
using lxtest::keys::ctl;
using lxtest::keys::esc;

// One-byte strings for the control keys, so a case can be written as text plus keys. DEL is the
// byte 0x7f, the first value in terminal_chars below, and CR ends a line just as "\n" does.
const std::string C_A(1, ctl('A')), C_B(1, ctl('B')), C_D(1, ctl('D')), C_E(1, ctl('E')), C_F(1, ctl('F')),
    C_H(1, ctl('H')), C_K(1, ctl('K')), C_L(1, ctl('L')), C_N(1, ctl('N')), C_P(1, ctl('P')), C_R(1, ctl('R')),
    C_T(1, ctl('T')), C_U(1, ctl('U')), C_V(1, ctl('V')), C_W(1, ctl('W')), C_X(1, ctl('X')), C_Y(1, ctl('Y')),
    C_RB(1, ctl(']')), DEL = "\x7f", CR = "\r";

// Keys from a string; the drawn bytes go to a screen of the given width,
// which changes to `new_width` once the first `resize_after` keys are read.
class ScriptIo : public lineedit::KeyIo {
public:
    // The screen model starts at `width` columns, 80 unless a test asks for less or more; the keys
    // are consumed one byte per call to key().
    explicit ScriptIo(std::string keys, std::size_t width = 80) : screen(width), keys_(std::move(keys)) {}
    // Hands out the scripted keys one byte at a time. An empty result means either the window
    // changed (resized() is then true) or the script ran out, which the EditorEnd cases show as
    // Outcome::end.
    std::optional<unsigned char> key() override
    {
        // std::exchange zeroes new_width, so the window changes only once, right after the first
        // `resize_after` keys. The empty answer plus the raised flag is how the change reaches the
        // editor, which then keeps reading.
        if (at_ == resize_after && new_width) {
            screen.resize(std::exchange(new_width, 0));
            resized_ = true;
            return std::nullopt;
        }
        // Out of keys: every later call also lands here, so a read that never sees CR ends instead
        // of waiting.
        if (at_ == keys_.size())
            return std::nullopt;
        return static_cast<unsigned char>(keys_[at_++]);
    }
    // Each drawn byte is both kept raw in `out`, which lets a test search for escape bytes, and
    // fed to the screen model that tracks rows, cursor and bells.
    void write(std::string_view bytes) override
    {
        out += bytes;
        screen.feed(bytes);
    }
    // Reports a pending window change once, then clears it, so one resize causes one redraw.
    bool resized() override { return std::exchange(resized_, false); }
    // The editor's width always comes from the screen model, so after a resize it sees the new
    // width.
    std::size_t columns() override { return screen.width(); }
    std::string out;
    lxtest::Screen screen;
    // resize_after counts keys read before the change; new_width 0 means no change at all.
    std::size_t resize_after = 0, new_width = 0;

private:
    std::string keys_;
    std::size_t at_ = 0;
    bool resized_ = false;
};

const lineedit::SpecialChars terminal_chars{0x7f, ctl('U'), ctl('D'), ctl('C'), ctl('\\')};

// A small menu tree: the top menu, config, and config/interface.
std::vector<std::string> fake_tree(const std::string& dir)
{
    // "." is the top menu. The ".", "..", ".tree" entries are listed so the completion tests can
    // show that such names are never offered.
    static const std::map<std::string, std::vector<std::string>> tree = {
        {".", {".", "..", ".tree", "config", "show", "exit", "help", "firmware-upgrade", "firmware-upgrade-ftp"}},
        {"config", {"ip", "interface", "end", "dhcp", "apname"}},
        {"config/interface", {"wlan"}},
    };
    // A directory not in the map gives an empty list, so a path that leaves the tree completes to
    // nothing.
    auto it = tree.find(dir);
    return it == tree.end() ? std::vector<std::string>{} : it->second;
}

// The history lives as long as the Fixture, so several type() calls in one test share it. The
// tests fill it with history.add themselves.
struct Fixture {
    History history;
    Editor editor{history, fake_tree};

    // Each call reads one line with prompt "P> ", three columns, which the wrap arithmetic in the
    // screen tests adds to the cursor position.
    lineedit::Result type(const std::string& keys, ScriptIo* io_out = nullptr,
                          const lineedit::SpecialChars& sc = terminal_chars)
    {
        // A new ScriptIo every call, so each read starts on a blank screen. Only the width and a
        // pending resize come from io_out; its own keys are ignored, which is why callers pass "".
        ScriptIo io(keys, io_out ? io_out->screen.width() : 80);
        if (io_out) {
            io.resize_after = io_out->resize_after;
            io.new_width = io_out->new_width;
        }
        auto r = editor.read_line("P> ", io, sc);
        // The finished ScriptIo is copied back so the caller can inspect its bytes, screen and
        // bells.
        if (io_out)
            *io_out = io;
        return r;
    }
};

TEST(EditorKeys, EditTheLineAsBound)
{
    // Worked examples: "hello world" with the cursor after "he", Ctrl-K kills "llo world" and two
    // Ctrl-Y yank it twice. With a count Ctrl-K deletes between the cursor and that column: from 0
    // to 3 leaves "def", from 6 back to 2 leaves "ab". The meta byte 0xe2 is ESC plus 0xe2 & 0x7f,
    // the letter b, so it moves back a word.
    struct Case {
        const char* why;
        std::string keys;
        std::string line;
    } cases[] = {
        {"plain text", "abc" + CR, "abc"},
        {"newline accepts too", "abc\n", "abc"},
        {"Ctrl-A then insert", "abc" + C_A + "X" + CR, "Xabc"},
        {"Ctrl-E after Ctrl-A", "abc" + C_A + C_E + "X" + CR, "abcX"},
        {"Ctrl-B twice", "abc" + C_B + C_B + "X" + CR, "aXbc"},
        {"Ctrl-F", "abc" + C_A + C_F + "X" + CR, "aXbc"},
        {"Ctrl-D under cursor", "abcd" + C_A + C_D + CR, "bcd"},
        {"Ctrl-D at the end does nothing", "ab" + C_D + CR, "ab"},
        {"erase character", "abc" + DEL + CR, "ab"},
        {"Ctrl-H", "abc" + C_H + C_H + CR, "a"},
        {"Ctrl-H at the start", "abc" + C_A + C_H + CR, "abc"},
        {"kill character clears the line", "abc" + C_B + C_U + "x" + CR, "x"},
        {"Ctrl-K to the end, Ctrl-Y back twice", "hello world" + C_A + C_F + C_F + C_K + C_Y + C_Y + CR,
         "hello worldllo world"},
        {"Ctrl-K with a count: up to column 3", "abcdef" + C_A + esc + "3" + C_K + CR, "def"},
        {"Ctrl-K with a count behind the cursor", "abcdef" + esc + "2" + C_K + CR, "ab"},
        {"Ctrl-T in the middle steps on", "abc" + C_A + C_F + C_T + "X" + CR, "baXc"},
        {"Ctrl-T at the end: last two", "abc" + C_T + CR, "acb"},
        {"Ctrl-V inserts a control byte", C_V + C_A + "b" + CR, "\x01" "b"},
        {"Ctrl-V inserts Tab, not completion", "a" + C_V + "\t" + CR, "a\t"},
        {"count repeats an insertion", esc + "12x" + CR, "xxxxxxxxxxxx"},
        {"count repeats a deletion", "abcdef" + C_A + esc + "3" + C_D + CR, "def"},
        {"count repeats motion", "abcdef" + C_A + esc + "4" + C_F + "X" + CR, "abcdXef"},
        {"count is used once", esc + "3x" + "y" + CR, "xxxy"},
        {"Ctrl-W deletes mark to cursor", "abc def" + C_A + C_F + esc + " " + C_E + C_W + CR, "a"},
        {"Ctrl-X Ctrl-X swaps cursor and mark", "abcdef" + C_A + esc + " " + C_E + C_X + C_X + "Z" + CR, "Zabcdef"},
        {"Ctrl-X and another key rings only", "ab" + C_X + "q" + CR, "ab"},
        {"Ctrl-] jumps to a byte", "abcabc" + C_A + C_RB + "c" + "Z" + CR, "abZcabc"},
        {"Ctrl-] finds nothing", "abc" + C_A + C_RB + "q" + "Z" + CR, "Zabc"},
        {"arrow keys", "ab" + lxtest::keys::left + lxtest::keys::left + "x" + lxtest::keys::right + "y" + CR,
         "xayb"},
        {"ESC O arrows", "ab" + esc + "OD" + "x" + CR, "axb"},
        {"ESC b, ESC d", "one two three" + esc + "b" + esc + "b" + esc + "d" + CR, "one  three"},
        {"ESC f moves over a word", "one two" + C_A + esc + "f" + "X" + CR, "oneX two"},
        {"ESC f with a count", "a b c d" + C_A + esc + "3" + esc + "f" + "X" + CR, "a b cX d"},
        {"ESC Ctrl-H deletes the word before", "one two" + esc + C_H + CR, "one "},
        {"ESC DEL deletes under the cursor", "abc" + C_A + esc + DEL + CR, "bc"},
        {"ESC u, ESC l", "abc DEF ghi" + C_A + esc + "u" + esc + "l" + CR, "ABC def ghi"},
        {"ESC w then ESC y", "abc" + C_A + esc + " " + C_E + esc + "w" + esc + "y" + CR, "abcabc"},
        {"Ctrl-Y with nothing killed", "ab" + C_Y + CR, "ab"},
        {"bell keys change nothing", std::string("a") + '\0' + ctl('G') + ctl('O') + ctl('Q') + ctl('S') + ctl('Z') +
                                         ctl('^') + ctl('_') + "b" + CR,
         "ab"},
        {"ESC with an unbound key", "a" + esc + "z" + "b" + CR, "ab"},
        {"meta byte is ESC and its low bits", "one two" + std::string(1, '\xe2') + "X" + CR, "one Xtwo"},
        {"Ctrl-L keeps the line", "abc" + C_B + C_L + "X" + CR, "abXc"},
        // The keys of common terminals: Delete under the cursor (it used to
        // insert "~"), every form of Home and End, and the keys that do nothing.
        {"Delete", "abc" + C_A + "\x1b[3~" + CR, "bc"},
        {"Delete with a count", "abcdef" + C_A + esc + "2" + "\x1b[3~" + CR, "cdef"},
        {"Home ESC [ 1 ~", "abc\x1b[1~X" + CR, "Xabc"},
        {"Home ESC [ H", "abc\x1b[HX" + CR, "Xabc"},
        {"Home ESC O H", "abc\x1bOHX" + CR, "Xabc"},
        {"Home ESC [ 7 ~", "abc\x1b[7~X" + CR, "Xabc"},
        {"End ESC [ 4 ~", "abc" + C_A + "\x1b[4~X" + CR, "abcX"},
        {"End ESC [ F", "abc" + C_A + "\x1b[FX" + CR, "abcX"},
        {"End ESC O F", "abc" + C_A + "\x1bOFX" + CR, "abcX"},
        {"End ESC [ 8 ~", "abc" + C_A + "\x1b[8~X" + CR, "abcX"},
        {"Insert, Page Up, Page Down do nothing", "ab\x1b[2~\x1b[5~\x1b[6~c" + CR, "abc"},
        {"a modified arrow moves like the arrow", "ab\x1b[1;5DX" + CR, "aXb"},
        {"unknown sequences leave nothing behind", "ab\x1b[15~\x1b[99z\x1bOPc" + CR, "abc"},
        {"a key that breaks a sequence is typed", "ab\x1b[1" + C_A + "X" + CR, "Xab"},
        // International text moves, deletes and swaps by character.
        {"UTF-8 goes in whole", "Caf\xc3\xa9" + CR, "Caf\xc3\xa9"},
        {"back over a wide character", "\xe6\x97\xa5\xe6\x9c\xac" + C_B + "X" + CR, "\xe6\x97\xa5X\xe6\x9c\xac"},
        {"erase takes the whole character", "a\xc3\xa9" + DEL + CR, "a"},
        {"Ctrl-D takes the whole character", "\xc3\xa9" "b" + C_A + C_D + CR, "b"},
        {"Ctrl-T swaps characters", "a\xc3\xa9" + C_T + CR, "\xc3\xa9" "a"},
        {"a mark rides with its letter", "e\xcc\x81x" + C_B + C_B + C_D + CR, "x"},
        {"word motion keeps characters whole", "ab \xc3\xa9t\xc3\xa9" + esc + "b" + C_D + CR, "ab t\xc3\xa9"},
        {"count repeats a character", esc + "3" + "\xc3\xa9" + CR, "\xc3\xa9\xc3\xa9\xc3\xa9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A new Fixture per case, so no case sees another's history or kill buffer.
        Fixture f;
        auto r = f.type(c.keys);
        EXPECT_EQ(r.outcome, Outcome::line);
        EXPECT_EQ(r.line, c.line);
    }
}

// The screen must show the line and put the cursor where the buffer has it,
// whatever the edit did to the text behind the cursor.
TEST(EditorScreen, ShowsLineAndCursor)
{
    // `row` is the screen row holding the cursor and `col` its column, counting the three prompt
    // columns. For example "abc" leaves the cursor at 6, and the two-column "^A" in "a^Ab" puts it
    // at 7.
    struct Case {
        const char* why;
        std::string keys;
        std::string row;
        std::size_t col;
    } cases[] = {
        {"typing", "abc", "P> abc", 6},
        {"Ctrl-A", "abc" + C_A, "P> abc", 3},
        {"delete in the middle", "abcdef" + C_A + C_F + C_F + C_D, "P> abdef", 5},
        {"erase at the end leaves no trace", "abc" + DEL + DEL, "P> a", 4},
        {"control bytes show as caret", "a" + C_V + C_A + "b", "P> a^Ab", 7},
        {"deleting a caret form clears both columns", "a" + C_V + C_A + DEL, "P> a", 4},
        {"moving back over a caret form", "a" + C_V + C_A + "b" + C_B + C_B, "P> a^Ab", 4},
        {"DEL as a byte shows as ^?", C_V + DEL, "P> ^?", 5},
        {"high byte as M- and its low bits", C_V + "\xe1" + C_V + "\x9b", "P> M-aM-^[", 10},
        {"Ctrl-K blanks the tail", "hello world" + C_A + C_F + C_K, "P> h", 4},
        {"insert in the middle", "ac" + C_B + "b", "P> abc", 5},
        {"Ctrl-T", "abc" + C_A + C_F + C_T, "P> bac", 5},
        {"ESC u shows the new case", "abc def" + C_A + esc + "u", "P> ABC def", 6},
        {"kill character", "abc def" + C_U, "P>", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Fixture f;
        ScriptIo io("");
        auto r = f.type(c.keys, &io);
        // The keys carry no CR, so the read ends with the line still on screen for inspection.
        EXPECT_EQ(r.outcome, Outcome::end);  // keys ran out mid-line
        EXPECT_EQ(io.screen.cursor_row(), c.row);
        EXPECT_EQ(io.screen.cursor_col(), c.col);
        // Only backspace and carriage return move the cursor.
        EXPECT_EQ(io.out.find('\x1b'), std::string::npos);
    }
}

// International text on the screen: characters as themselves, wide ones in
// two columns, bytes that are not well-formed UTF-8 in their escaped form.
TEST(EditorScreen, InternationalText)
{
    // `bells` counts the terminal bell bytes the screen model saw.
    struct Case {
        const char* why;
        std::string keys;
        std::string row;
        std::size_t col;
        int bells;
    } cases[] = {
        {"accented letters", "Caf\xc3\xa9", "P> Caf\xc3\xa9", 7, 0},
        {"wide characters take two columns", "\xe6\x97\xa5\xe6\x9c\xac", "P> \xe6\x97\xa5\xe6\x9c\xac", 7, 0},
        {"cursor back over a wide character", "\xe6\x97\xa5\xe6\x9c\xac" + C_B, "P> \xe6\x97\xa5\xe6\x9c\xac", 5, 0},
        {"a combining mark takes no column", "e\xcc\x81x" + C_B, "P> e\xcc\x81x", 4, 0},
        {"a stray byte keeps its escaped form", C_V + "\xa9" + "b", "P> M-)b", 7, 0},
        {"an unfinished character too", C_V + "\xc3", "P> M-C", 6, 0},
        {"finished with meta keys off, it shows as itself", esc + "m" + "\xc3" + "\xa9", "P> \xc3\xa9", 4, 0},
        {"a C1 control is escaped", C_V + "\xc2" + C_V + "\x9b", "P> M-BM-^[", 10, 0},
        {"Delete in the middle of text", "Caf\xc3\xa9!" + C_B + C_B + "\x1b[3~", "P> Caf!", 6, 0},
        {"an unknown sequence rings, shows nothing", "ab\x1b[24~", "P> ab", 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Fixture f;
        ScriptIo io("");
        f.type(c.keys, &io);
        const std::size_t last = io.screen.row_count() - 1;  // Esc m redisplays on a new row
        // Column counts are display widths, not bytes: the two three-byte wide characters take
        // columns 3 to 6, so the cursor sits at 7.
        EXPECT_EQ(io.screen.row(last), c.row);
        EXPECT_EQ(io.screen.cursor_col(), c.col);
        EXPECT_EQ(io.screen.bells(), c.bells);
    }
}

// A line longer than the screen wraps; every edit, recall and listing must
// leave the screen showing the prompt and the line from the prompt's row on,
// with the cursor where the buffer has it.
TEST(EditorScreen, LongLinesWrapAtEveryWidth)
{
    // 150 letters cycling through the alphabet, so every row of the wrapped line differs from its
    // neighbours.
    std::string text;
    for (int i = 0; i < 150; ++i)
        text += static_cast<char>('a' + i % 26);
    const std::string short_line = "config";
    struct Case {
        const char* why;
        std::string keys;
        std::string line;   // the line after the keys
        std::size_t point;  // the cursor in it
    } cases[] = {
        {"typed", text, text, 150},
        {"insert at the start moves every row", text + C_A + "XY", "XY" + text, 2},
        {"delete at the start pulls every row back", text + C_A + C_D + C_D, text.substr(2), 0},
        {"back to the first row and out to the end", text + C_A + C_E, text, 150},
        {"left across a row boundary", text + esc + "120" + C_B, text, 30},
        {"erase across a row boundary", text + esc + "100" + C_B + esc + "20" + DEL, text.substr(0, 30) + text.substr(50), 30},
        {"Ctrl-K from the first row blanks the rest", text + C_A + esc + "5" + C_F + C_K, text.substr(0, 5), 5},
        {"recall a short line over a long one", text + C_P, short_line, short_line.size()},
        {"recall a long line over a short one", "abc" + C_P + C_P, text, 150},
        {"Ctrl-L draws it again below", text + C_B + C_L, text, 149},
    };
    // At 40 and 80 columns the 153 columns of prompt and line wrap over several rows; at 200 they
    // fit in one. Each case must hold at all three widths.
    for (std::size_t width : {40u, 80u, 200u}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.why) + " at " + std::to_string(width));
            Fixture f;
            f.history.add(text);
            f.history.add(short_line);
            ScriptIo io("", width);
            f.type(c.keys, &io);
            // The last drawing starts on the row of the last "P> ".
            std::size_t first = 0;
            // The line is only letters, so no wrapped row can start with "P> "; the last match is
            // the prompt of the last drawing.
            for (std::size_t r = 0; r < io.screen.row_count(); ++r)
                if (io.screen.row(r).starts_with("P> "))
                    first = r;
            EXPECT_EQ(io.screen.joined(first), "P> " + c.line);
            // Worked example at width 40 with the cursor at 150: (3 + 150) / 40 is 3 rows below
            // the prompt row, and the column is 153 % 40 = 13. In "erase across a row boundary",
            // 100 steps back from 150 is 50, and 20 erases remove letters 30 to 49, leaving the
            // cursor at 30.
            EXPECT_EQ(io.screen.cursor_line(), first + (3 + c.point) / width);
            EXPECT_EQ(io.screen.cursor_col(), (3 + c.point) % width);
        }
    }
}

TEST(EditorScreen, WideCharactersWrapWhole)
{
    // At 10 columns "P> " and three wide characters fill 9; the fourth
    // cannot be split and starts the next row, the last column left empty.
    Fixture f;
    ScriptIo io("", 10);
    const std::string wide = "\xe6\x97\xa5";
    f.type(wide + wide + wide + wide + "x", &io);
    EXPECT_EQ(io.screen.row(0), "P> " + wide + wide + wide);
    EXPECT_EQ(io.screen.row(1), wide + "x");
    // The fourth wide character takes columns 0 and 1 of row 1, so after "x" the cursor is at
    // column 3.
    EXPECT_EQ(io.screen.cursor_col(), 3u);
    ScriptIo io2("", 10);
    f.type(wide + wide + wide + wide + C_B, &io2);
    // One Ctrl-B from the end lands before the wrapped wide character, at the start of row 1.
    EXPECT_EQ(io2.screen.cursor_line(), 1u);
    EXPECT_EQ(io2.screen.cursor_col(), 0u);
}

TEST(EditorScreen, ALineThatFillsTheRowPutsTheCursorOnTheNext)
{
    Fixture f;
    ScriptIo io("", 20);
    // Three prompt columns plus 17 letters fill all 20, so the cursor moves to column 0 of the
    // next row rather than staying past the edge.
    f.type(std::string(17, 'x'), &io);
    EXPECT_EQ(io.screen.cursor_line(), 1u);
    EXPECT_EQ(io.screen.cursor_col(), 0u);
    ScriptIo io2("", 20);
    // Erasing and retyping the last column must again leave the cursor on row 1, not on row 0.
    f.type(std::string(17, 'x') + DEL + "y", &io2);
    EXPECT_EQ(io2.screen.joined(0), "P> " + std::string(16, 'x') + "y");
    EXPECT_EQ(io2.screen.cursor_line(), 1u);
}

// A change of window size draws the line again at the new width, wherever
// the cursor stands, and editing goes on right.
TEST(EditorScreen, ResizeRedrawsAtTheNewWidth)
{
    std::string text;
    for (int i = 0; i < 150; ++i)
        text += static_cast<char>('a' + i % 26);
    struct Case {
        std::size_t from, to;
        // `before` are read at the old width and `after` at the new one. For example, 150 letters,
        // then 100 steps back at 80 columns, leave the cursor at 50, so the Z typed at 40 columns
        // makes point 51.
        std::string before, after;  // keys before and after the resize
        std::string line;
        std::size_t point;
    } cases[] = {
        {80, 40, text, "Z", text + "Z", 151},
        {40, 80, text, "Z", text + "Z", 151},
        {80, 40, text + esc + "100" + C_B, "Z", text.substr(0, 50) + "Z" + text.substr(50), 51},
        {40, 200, text + C_A, "Z", "Z" + text, 1},
        {200, 40, text, esc + "75" + C_B + "Z", text.substr(0, 75) + "Z" + text.substr(75), 76},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to) + " after " + std::to_string(c.point));
        Fixture f;
        ScriptIo io("", c.from);
        // The window changes after exactly the keys in `before`, whatever the cursor did with
        // them.
        io.resize_after = c.before.size();
        io.new_width = c.to;
        f.type(c.before + c.after, &io);
        // After the redraw the model shows prompt and line from row 0 on, with no rows left over
        // from the old width above them.
        EXPECT_EQ(io.screen.row(0).substr(0, 3), "P> ");
        EXPECT_EQ(io.screen.joined(0), "P> " + c.line);
        // Worked example: 80 to 40 with Z appended gives point 151, so row (3 + 151) / 40 = 3 and
        // column 154 % 40 = 34.
        EXPECT_EQ(io.screen.cursor_line(), (3 + c.point) / c.to);
        EXPECT_EQ(io.screen.cursor_col(), (3 + c.point) % c.to);
    }
}

TEST(EditorCompletion, ListingUnderAWrappedLine)
{
    // The listing goes below the whole line, never over its second row.
    Fixture f;
    // At 20 columns "P> config " and ten y fill row 0, and the other ten y wrap to row 1.
    ScriptIo io("", 20);
    const std::string line = "config " + std::string(20, 'y');
    f.type(line + C_A + esc + "?", &io);
    // Row 1 still holds the wrapped tail, so the listing starts on row 2 and the line is drawn
    // again from row 3.
    EXPECT_EQ(io.screen.row(1), std::string(10, 'y'));
    EXPECT_EQ(io.screen.row(2), "config");
    EXPECT_EQ(io.screen.joined(3), "P> " + line);
    EXPECT_EQ(io.screen.cursor_line(), 3u);
    EXPECT_EQ(io.screen.cursor_col(), 9u);
}

TEST(EditorScreen, ToggleMetaShowsHighBytesRaw)
{
    Fixture f;
    ScriptIo io("");
    // ESC m turns meta handling off, so 0xc3 0xa9 goes into the line as two bytes instead of being
    // read as ESC keys.
    auto r = f.type(esc + "m" + "\xc3\xa9" + CR, &io);
    EXPECT_EQ(r.line, "\xc3\xa9");  // no longer taken as ESC keys
    EXPECT_FALSE(f.editor.rl_meta_chars);
}

TEST(EditorEnd, HowALineEnds)
{
    // `line` is what the read returns; interrupt and quit return an empty line even when text was
    // typed.
    struct Case {
        const char* why;
        std::string keys;
        Outcome outcome;
        std::string line;
    } cases[] = {
        {"end-of-file on an empty line", C_D, Outcome::end, ""},
        {"end-of-file on a non-empty line deletes", "ab" + C_A + C_D + CR, Outcome::line, "b"},
        {"end-of-file after erasing everything", "a" + DEL + C_D, Outcome::end, ""},
        {"interrupt", "abc\x03", Outcome::interrupt, ""},
        {"quit", "abc\x1c", Outcome::quit, ""},
        {"input gone mid-line", "abc", Outcome::end, ""},
        {"input gone after ESC", "abc" + esc, Outcome::end, ""},
        {"input gone inside a count", "abc" + esc + "12", Outcome::end, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Fixture f;
        auto r = f.type(c.keys);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.line, c.line);
    }
}

TEST(EditorEnd, DisabledSpecialCharactersAreOrdinaryKeys)
{
    Fixture f;
    lineedit::SpecialChars none{};  // every one disabled on the terminal
    // With no special characters set, Ctrl-C is inserted as plain text, while NUL still only rings
    // as one of the bell keys.
    auto r = f.type(std::string("a") + '\0' + "\x03" + CR, nullptr, none);
    EXPECT_EQ(r.outcome, Outcome::line);
    EXPECT_EQ(r.line, "a\x03");  // NUL rings, Ctrl-C is text
}

TEST(EditorEnd, EraseOtherThanDelLeavesDelDeletingUnderTheCursor)
{
    Fixture f;
    lineedit::SpecialChars sc = terminal_chars;
    // With Ctrl-H as the erase key, DEL falls back to deleting under the cursor: "abc", then
    // Ctrl-A and DEL give "bc".
    sc.rl_erase = ctl('H');
    EXPECT_EQ(f.type("abc" + C_A + DEL + CR, nullptr, sc).line, "bc");
}

TEST(EditorHistory, MotionRecallsAndStopsAtTheEnds)
{
    // Reads do not add their lines here in the cases below: each starts from the same three lines,
    // so a single Ctrl-P always gives "three".
    Fixture f;
    for (const char* l : {"one", "two", "three"})
        f.history.add(l);
    EXPECT_EQ(f.type(C_P + CR).line, "three");
    EXPECT_EQ(f.type(C_P + C_P + C_P + CR).line, "one");
    EXPECT_EQ(f.type(lxtest::keys::up + lxtest::keys::up + lxtest::keys::down + CR).line, "three");
    // A count moves that many lines at once: two back from the edited line is "two".
    EXPECT_EQ(f.type(esc + "2" + C_P + CR).line, "two");
    EXPECT_EQ(f.type(esc + "<" + CR).line, "one");
    EXPECT_EQ(f.type(C_P + C_P + esc + ">" + CR).line, "three");

    // One ScriptIo is passed to both calls, but each call starts on a blank screen, so each bell
    // count covers only its own read.
    ScriptIo io("");
    // Past the oldest line: a bell, and the line stays as it was.
    EXPECT_EQ(f.type(esc + "<" + C_P + CR, &io).line, "one");
    EXPECT_EQ(io.screen.bells(), 1);
    // Down from the edited line rings too; a recalled line can be edited
    // without changing the history.
    EXPECT_EQ(f.type("x" + C_N + CR, &io).line, "x");
    EXPECT_EQ(io.screen.bells(), 1);
    EXPECT_EQ(f.type(C_P + "!" + CR).line, "three!");
    // The "!" went into the returned line only; the stored entry is unchanged.
    EXPECT_EQ(f.history[2], "three");
    // Back down to the edited line gives an empty line.
    EXPECT_EQ(f.type("abc" + C_P + C_N + CR).line, "");
}

TEST(EditorHistory, RecallRedrawsOverALongerLine)
{
    Fixture f;
    f.history.add("ab");
    ScriptIo io("");
    // The recalled "ab" must blank the longer text, leaving only "P> ab" with the cursor at column
    // 5.
    f.type("a much longer line" + C_P, &io);
    EXPECT_EQ(io.screen.cursor_row(), "P> ab");
    EXPECT_EQ(io.screen.cursor_col(), 5);
}

TEST(EditorHistory, TwentyLinesKeptOldestGoesFirst)
{
    History h;
    for (int i = 1; i <= 21; ++i)
        h.add("line " + std::to_string(i));
    h.add("");  // ignored
    ASSERT_EQ(h.size(), 20u);
    EXPECT_EQ(h[0], "line 2");
    EXPECT_EQ(h[19], "line 21");
    h.add("line 21");  // repeats are kept
    EXPECT_EQ(h[19], "line 21");
    EXPECT_EQ(h[18], "line 21");

    Fixture f;
    for (int i = 1; i <= 21; ++i)
        f.history.add("line " + std::to_string(i));
    EXPECT_EQ(f.type(esc + "20" + C_P + CR).line, "line 2");  // all 20 reachable while editing
    // A count of 21 goes one past the oldest line, so nothing is recalled and the empty line is
    // returned.
    EXPECT_EQ(f.type(esc + "21" + C_P + CR).line, "");
}

TEST(EditorHistory, LastWordOfThePreviousLine)
{
    Fixture f;
    EXPECT_EQ(f.type(esc + "." + CR).line, "");  // no history: bell
    // ESC . inserts the last word of the newest line; with a count n it inserts word n counting
    // from 0, so 1 gives "ip" and 9, beyond the four words, gives nothing.
    f.history.add("config ip  address 1.2.3.4");
    EXPECT_EQ(f.type("x " + esc + "." + CR).line, "x 1.2.3.4");
    EXPECT_EQ(f.type(esc + "1" + esc + "." + CR).line, "ip");
    EXPECT_EQ(f.type(esc + "9" + esc + "." + CR).line, "");
}

TEST(EditorHistory, Search)
{
    Fixture f;
    // Newest last: a search from the edited line meets "show ip" first, then "config dhcp".
    for (const char* l : {"config ip", "show system", "config dhcp", "show ip"})
        f.history.add(l);
    EXPECT_EQ(f.type(C_R + "dhcp" + CR + CR).line, "config dhcp");
    EXPECT_EQ(f.type(C_R + "ip" + CR + CR).line, "show ip");
    // "^" anchors the pattern at the start of a line, so "^config" skips "show ip" and stops at
    // "config dhcp".
    EXPECT_EQ(f.type(C_R + "^config" + CR + CR).line, "config dhcp");
    // Older from where the first search stopped, with the pattern reused.
    EXPECT_EQ(f.type(C_R + "^config" + CR + C_R + CR + CR).line, "config ip");
    // With a count the search goes towards newer lines.
    EXPECT_EQ(f.type(esc + "<" + esc + "1" + C_R + "show" + CR + CR).line, "show system");

    ScriptIo io("");
    // With no match the bell rings and the line typed before the search comes back, still on row
    // 0.
    auto r = f.type("typed" + C_R + "nothing like it" + CR + CR, &io);
    EXPECT_EQ(r.line, "typed");  // no match: the line is given back
    EXPECT_EQ(io.screen.bells(), 1);
    EXPECT_EQ(io.screen.row(0), "P> typed");

    // A second Ctrl-R while searching only rings; the prompt comes back.
    r = f.type(C_R + "sys" + C_R + CR + "!" + CR, &io);
    EXPECT_EQ(r.line, "show system!");
    EXPECT_EQ(io.screen.bells(), 1);
    EXPECT_EQ(io.screen.row(0), "P> show system!");
}

TEST(EditorHistory, SearchEndsWithTheInput)
{
    Fixture f;
    f.history.add("abc");
    // Input running out during a search ends the read, and Ctrl-C there interrupts it, just as on
    // a plain line.
    EXPECT_EQ(f.type(C_R + "ab").outcome, Outcome::end);
    EXPECT_EQ(f.type(C_R + "ab\x03").outcome, Outcome::interrupt);
}

TEST(EditorMacros, EnvironmentTextIsTyped)
{
    ::setenv("_Q_", "show system", 1);
    ::setenv("_L_", "x\x1bL", 1);  // names itself
    ::setenv("_N_", "abc\x1b" "2\x02Z", 1);  // keys, a count and motion
    ::unsetenv("_U_");
    // ESC and a letter types the text of the environment variable named by the letter between
    // underscores.
    Fixture f;
    EXPECT_EQ(f.type(esc + "Q" + CR).line, "show system");
    ScriptIo io("");
    // _L_ holds ESC L itself: its "x" is typed, the inner ESC L only rings once rather than
    // expanding again, then "y" follows.
    EXPECT_EQ(f.type(esc + "L" + "y" + CR, &io).line, "xy");
    EXPECT_EQ(io.screen.bells(), 1);
    // _N_ types "abc", then a count of 2 with Ctrl-B moves back two, and Z lands after "a", giving
    // "aZbc".
    EXPECT_EQ(f.type(esc + "N" + CR).line, "aZbc");
    // _U_ is unset, so ESC U inserts nothing and only the following "a" is typed.
    EXPECT_EQ(f.type(esc + "U" + "a" + CR).line, "a");
}

TEST(EditorCompletion, TabCompletesFromTheMenuTree)
{
    struct Case {
        const char* why;
        std::string keys;
        std::string line;
        int bells;
    } cases[] = {
        {"one match gets a blank", "con\t", "config ", 0},
        {"nested menu words", "config interface wl\t", "config interface wlan ", 0},
        {"after a blank the next level", "config interface \t", "config interface wlan ", 0},
        {"a finished word gets its blank", "config interface wlan\t", "config interface wlan ", 0},
        {"several sharing nothing more: listed, a bell", "config i\t", "config i", 1},
        {"several sharing more: that much and a bell", "fi\t", "firmware-upgrade", 1},
        {"no match", "config zz\t", "config zz", 1},
        {"nothing outside the tree", "config ../../\t", "config ../../", 1},
        {"hidden names are never offered", ".tr\t", ".tr", 1},
        {"a separator starts a new word", "x;con\t", "x;config ", 0},
        {"cursor inside a word: completes from its end", "config interface wl" + C_B + "\t" + "x",
         "config interface wlan x", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Fixture f;
        ScriptIo io("");
        // Every case is accepted with CR so the returned line shows what Tab left behind.
        auto r = f.type(c.keys + CR, &io);
        EXPECT_EQ(r.line, c.line);
        EXPECT_EQ(io.screen.bells(), c.bells);
    }
}

TEST(EditorCompletion, ListsColumnsAndRedrawsTheLine)
{
    Fixture f;
    ScriptIo io("");
    // The five config names are listed sorted, each padded to 12 columns: the longest,
    // "interface", is 9 wide, plus three blanks. The line is then drawn again on the next row with
    // the typed "x".
    f.type("config " + esc + "?" + "x", &io);
    EXPECT_EQ(io.screen.text(), "P> config\n"
                                "apname      dhcp        end         interface   ip\n"
                                "P> config x");

    ScriptIo io2("");
    // Row 0 is the line, row 1 the listing, row 2 the line drawn again; Ctrl-A then puts the
    // cursor after the three prompt columns.
    f.type("config \t" + C_A, &io2);  // no shared prefix: listed and a bell
    EXPECT_EQ(io2.screen.row(2), "P> config");
    EXPECT_EQ(io2.screen.cursor_col(), 3);
    EXPECT_EQ(io2.screen.bells(), 1);
}

TEST(EditorCompletion, LongWordsDoNotOverflow)
{
    Fixture f;
    const std::string word(600, 'w');
    // A 600-letter word with no match is left as typed.
    auto r = f.type("config " + word + "\t" + CR);
    EXPECT_EQ(r.line, "config " + word);
    const std::string path = "config interface " + std::string(300, ' ') + "wl";
    // 300 blanks between words still count as one separator, so "wl" completes in
    // config/interface.
    EXPECT_EQ(f.type(path + "\t" + CR).line, path + "an ");
}

TEST(EditorBuffer, LongLinesEditWhole)
{
    Fixture f;
    std::string text;
    for (int i = 0; i < 500; ++i)
        text += static_cast<char>('a' + i % 26);
    // "X" and "Y" make 502 characters; 300 back from the end is position 202, where Ctrl-D removes
    // one character, the same one want.erase drops.
    auto r = f.type(text + C_A + "X" + C_E + "Y" + esc + "300" + C_B + C_D + CR);
    std::string want = "X" + text + "Y";
    want.erase(want.size() - 300, 1);
    EXPECT_EQ(r.line, want);
    // Whatever count the fourteen nines come to, Ctrl-A Ctrl-K then empties the line, so the check
    // is only that the read finishes with a line.
    EXPECT_EQ(f.type(esc + "99999999999999" + "z" + C_A + C_K + CR).line, "");  // the count saturates
}

}  // namespace

// The editing core: key dispatch through two tables, the operations, and the
// redisplay. Every byte written goes through out_ and leaves in one write
// before each key is read. The operator's keys and the `_X_` macro texts are
// the only input; nothing here runs or opens anything but the completion
// listing of the menu tree.
#include "editor.h"

#include <clocale>
#include <cwchar>
#include <locale.h>

#include <algorithm>
#include <cstdlib>
#include <new>

#include "text.h"

namespace lineedit {
namespace {

constexpr unsigned char ctl(char c) { return static_cast<unsigned char>(c & 0x1f); }
constexpr unsigned char esc = 0x1b;
constexpr unsigned char del = 0x7f;
constexpr long max_count = 100000;  // a typed count saturates here

// Letters and digits, and every byte of international text, so that a word
// motion never stops inside a character.
bool is_alnum(unsigned char c)
{
    return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c >= 0x80;
}

// Words for motion are runs of letters and digits.
std::size_t word_forward(std::string_view s, std::size_t i, long n)
{
    for (long k = 0; k < n && i < s.size(); ++k) {
        while (i < s.size() && !is_alnum(static_cast<unsigned char>(s[i])))
            ++i;
        while (i < s.size() && is_alnum(static_cast<unsigned char>(s[i])))
            ++i;
    }
    return i;
}

std::size_t word_backward(std::string_view s, std::size_t i, long n)
{
    for (long k = 0; k < n && i > 0; ++k) {
        while (i > 0 && !is_alnum(static_cast<unsigned char>(s[i - 1])))
            --i;
        while (i > 0 && is_alnum(static_cast<unsigned char>(s[i - 1])))
            --i;
    }
    return i;
}

}  // namespace

const Editor::Binding Editor::single_keys[] = {
    {ctl('A'), &Editor::beg_line},      {ctl('B'), &Editor::bk_char},   {ctl('D'), &Editor::del_char},
    {ctl('E'), &Editor::end_line},      {ctl('F'), &Editor::fd_char},   {ctl('H'), &Editor::bk_del_char},
    {ctl('I'), &Editor::complete_word}, {ctl('J'), &Editor::accept},    {ctl('M'), &Editor::accept},
    {ctl('K'), &Editor::kill_line},     {ctl('L'), &Editor::redisplay}, {ctl('N'), &Editor::h_next},
    {ctl('P'), &Editor::h_prev},        {ctl('R'), &Editor::h_search},  {ctl('T'), &Editor::transpose},
    {ctl('V'), &Editor::quote},         {ctl('W'), &Editor::wipe},      {ctl('X'), &Editor::exchange},
    {ctl('Y'), &Editor::yank},          {esc, &Editor::meta},           {ctl(']'), &Editor::move_to_char},
    {0, &Editor::ring_bell},            {ctl('G'), &Editor::ring_bell}, {ctl('O'), &Editor::ring_bell},
    {ctl('Q'), &Editor::ring_bell},     {ctl('S'), &Editor::ring_bell}, {ctl('U'), &Editor::ring_bell},
    {ctl('Z'), &Editor::ring_bell},     {ctl('^'), &Editor::ring_bell}, {ctl('_'), &Editor::ring_bell},
};

// Digits, the arrow keys and the macro letters come before this table (meta()).
const Editor::Binding Editor::esc_keys[] = {
    {ctl('H'), &Editor::bk_kill_word}, {del, &Editor::del_char},      {' ', &Editor::set_mark},
    {'.', &Editor::last_argument},     {'<', &Editor::h_first},       {'>', &Editor::h_last},
    {'?', &Editor::list_possible},     {esc, &Editor::list_possible}, {'b', &Editor::bk_word},
    {'d', &Editor::fd_kill_word},      {'f', &Editor::fd_word},       {'l', &Editor::lower_word},
    {'m', &Editor::toggle_meta},       {'u', &Editor::upper_word},    {'y', &Editor::yank},
    {'w', &Editor::copy_region},
};

Editor::Editor(History& history, Lister lister) : history_(history), lister_(std::move(lister)) {}

Result Editor::read_line(std::string_view prompt, KeyIo& io, const SpecialChars& special)
{
    io_ = &io;
    special_ = special;
    prompt_ = prompt;
    signal_ = Outcome::line;
    history_.start_edit();
    cols_ = std::max<std::size_t>(io.columns(), 1);
    fresh_screen();
    Result r{Outcome::end, {}};
    switch (edit()) {
    case St::done:
        r = {Outcome::line, line_};
        below_line();
        out_ += "\r\n";
        break;
    case St::signal:
        r = {signal_, {}};
        below_line();
        out_ += "\r\n";
        break;
    default:
        break;
    }
    flush();
    history_.start_edit();
    io_ = nullptr;
    return r;
}

Editor::St Editor::edit()
{
    line_.clear();
    point_ = mark_ = 0;
    count_ = -1;
    keep_count_ = false;
    refresh();
    for (;;) {
        auto c = next_key();
        if (!c)
            return St::gone;
        St s = special(*c);
        if (!keep_count_)
            count_ = -1;
        keep_count_ = false;
        if (s != St::stay && s != St::move)
            return s;
        refresh();
    }
}

// The terminal's own characters come before the key tables.
Editor::St Editor::special(unsigned char c)
{
    if (c >= 0x80)
        return high_byte(c);
    if (c == special_.rl_erase)
        return bk_del_char();
    if (c == del)
        return del_char();
    if (c == special_.rl_kill) {
        point_ = 0;
        count_ = -1;
        return kill_line();
    }
    if (c == special_.rl_eof && line_.empty())
        return St::eof;
    if (c == special_.rl_intr || c == special_.rl_quit) {
        signal_ = c == special_.rl_intr ? Outcome::interrupt : Outcome::quit;
        return St::signal;
    }
    return dispatch(c);
}

// A byte with the high bit: the start of a UTF-8 character, which goes in
// whole; otherwise a meta key (ESC and its low seven bits) or, with meta
// keys off, a byte of text.
Editor::St Editor::high_byte(unsigned char c)
{
    std::string seq(1, static_cast<char>(c));
    const std::size_t need = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
    const bool from_macro = last_from_macro_;
    while (seq.size() < need) {
        auto k = next_key();
        if (!k)
            return St::gone;
        seq += static_cast<char>(*k);
        if ((*k & 0xc0) != 0x80)
            break;
    }
    if (need > 1 && dbcom::utf8_char(seq, 0).length == seq.size()) {
        const std::size_t n = count_ >= 2 ? static_cast<std::size_t>(count_) : 1;
        std::string text;
        for (std::size_t i = 0; i < n; ++i)
            text += seq;
        return insert(text);
    }
    for (std::size_t i = seq.size(); i > 1; --i)
        push_back(static_cast<unsigned char>(seq[i - 1]), from_macro);
    return dispatch(c);
}

Editor::St Editor::dispatch(unsigned char c)
{
    if (rl_meta_chars && c >= 0x80) {
        push_back(c & 0x7f, last_from_macro_);
        return meta();
    }
    for (const Binding& b : single_keys)
        if (b.key == c)
            return (this->*b.op)();
    return insert_char(c);
}

std::optional<unsigned char> Editor::next_key()
{
    flush();
    if (!pending_.empty()) {
        auto [c, from_macro] = pending_.front();
        pending_.pop_front();
        last_from_macro_ = from_macro;
        return c;
    }
    last_from_macro_ = false;
    for (;;) {
        auto c = io_->key();
        if (c || !io_->resized())
            return c;
        resize();
        flush();
    }
}

void Editor::push_back(unsigned char c, bool from_macro) { pending_.emplace_front(c, from_macro); }

void Editor::flush()
{
    if (out_.empty())
        return;
    io_->write(out_);
    out_.clear();
}

// --- display -------------------------------------------------------------

namespace {

// Escaped form of a byte that is not shown as itself: DEL as ^?, other
// control bytes as ^X, high bytes as M- and the form of their low seven
// bits, so no raw control byte reaches the terminal from the line.
std::string escaped(unsigned char c)
{
    if (c == del)
        return "^?";
    if (c < 0x20)
        return std::string{'^', static_cast<char>(c + 64)};
    if (c >= 0x80)
        return "M-" + escaped(c & 0x7f);
    return std::string(1, static_cast<char>(c));
}

// Columns a printable character takes, from the C library's UTF-8 tables
// whatever the process's own locale; -1 for one that is not printable.
int char_width(char32_t code)
{
    static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    if (code < 0x7f)
        return code >= 0x20 ? 1 : -1;
    if (!utf8)
        return code >= 0xa0 ? 1 : -1;
    const locale_t old = ::uselocale(utf8);
    const int w = ::wcwidth(static_cast<wchar_t>(code));
    ::uselocale(old);
    return w;
}

}  // namespace

std::vector<Editor::Glyph> Editor::glyphs_of(std::string_view text) const
{
    std::vector<Glyph> out;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const dbcom::Utf8Char u = dbcom::utf8_char(text, i);
        const int w = u.length ? char_width(u.code) : -1;
        if (c == '\t') {
            out.push_back({"\t", 0, 1});
            ++i;
        } else if (w == 0 && !out.empty() && out.back().text != "\t") {
            out.back().text.append(text, i, u.length);  // a mark rides on the character before it
            out.back().bytes += u.length;
            i += u.length;
        } else if (w >= 0) {
            out.push_back({std::string(text.substr(i, u.length)), static_cast<std::size_t>(w), u.length});
            i += u.length;
        } else {
            std::string e = escaped(c);
            const std::size_t n = e.size();
            out.push_back({std::move(e), n, 1});
            ++i;
        }
    }
    return out;
}

// Where each glyph lands: a glyph that does not fit in what is left of a row
// starts the next one, as terminals wrap; a tab reaches the next multiple of 8.
void Editor::lay_out()
{
    pos_.assign(glyphs_.size() + 1, Pos{});
    std::size_t row = 0, col = 0;
    for (std::size_t i = 0; i < glyphs_.size(); ++i) {
        Glyph& g = glyphs_[i];
        if (g.text == "\t") {
            if (col >= cols_)
                ++row, col = 0;
            g.width = std::min(8 - col % 8, cols_ - col);
        } else if (col > 0 && col + std::max<std::size_t>(g.width, 1) > cols_) {
            ++row, col = 0;
        }
        pos_[i] = {row, col};
        col += g.width;
    }
    pos_.back() = col >= cols_ ? Pos{row + 1, 0} : Pos{row, col};
}

void Editor::put(std::size_t k)
{
    const Glyph& g = glyphs_[k];
    if (g.text == "\t")
        out_.append(g.width, ' ');
    else
        out_ += g.text;
    cur_ = {pos_[k].row, pos_[k].col + g.width};
}

void Editor::blank(std::size_t n)
{
    if (n == 0)
        return;
    out_.append(n, ' ');
    const std::size_t end = linear(cur_) + n;
    cur_ = {(end - 1) / cols_, (end - 1) % cols_ + 1};  // a filled row keeps the cursor on it
}

// Puts the terminal's cursor at glyph k (the end for k == glyph count): on
// by redrawing what lies between, back by backspaces within a row, or to the
// start of an earlier row and on from there.
void Editor::move_to(std::size_t k)
{
    const Pos t = pos_[k];
    if (cur_glyph_ == nowhere || cur_glyph_ > k) {
        if (cur_.row == t.row && cur_.col < cols_ && cur_.col >= t.col && cur_.col - t.col <= t.col + 1) {
            out_.append(cur_.col - t.col, '\b');
            cur_ = t;
            cur_glyph_ = k;
            return;
        }
        out_ += '\r';
        if (cur_.row > t.row)
            out_ += "\x1b[" + std::to_string(cur_.row - t.row) + "A";
        for (; cur_.row < t.row; ++cur_.row)
            out_ += '\n';
        cur_ = {t.row, 0};
        cur_glyph_ = k;
        while (cur_glyph_ > 0 && pos_[cur_glyph_ - 1].row == t.row)
            --cur_glyph_;
    }
    for (; cur_glyph_ < k; ++cur_glyph_)
        put(cur_glyph_);
    if (cur_ != t) {
        out_ += "\r\n";  // the row is full (or a wide character wrapped): onto the next
        cur_ = t;
    }
}

// Brings the screen in line with the prompt, the line and the cursor,
// sending only the glyphs from the first one that changed.
void Editor::refresh()
{
    std::vector<Glyph> now = glyphs_of(prompt_);
    const std::size_t prompt_glyphs = now.size();
    for (Glyph& g : glyphs_of(line_))
        now.push_back(std::move(g));
    std::size_t d = 0;
    while (d < now.size() && d < glyphs_.size() && now[d].text == glyphs_[d].text)
        ++d;
    const std::size_t old_end = linear(pos_.back());
    const bool changed = d < now.size() || d < glyphs_.size();
    if (cur_glyph_ != nowhere && cur_glyph_ > d)
        cur_glyph_ = nowhere;  // it stands on glyphs that are about to change
    glyphs_ = std::move(now);
    lay_out();
    if (changed) {
        move_to(d);
        move_to(glyphs_.size());
        if (old_end > linear(pos_.back())) {
            blank(old_end - linear(pos_.back()));
            cur_glyph_ = nowhere;
        }
    }
    std::size_t k = prompt_glyphs, at = 0;
    while (k < glyphs_.size() && at < point_)
        at += glyphs_[k++].bytes;
    move_to(k);
}

// Forgets what the screen showed: the next refresh draws the prompt and the
// line afresh from the cursor, which stands at the start of a row.
void Editor::fresh_screen()
{
    glyphs_.clear();
    pos_.assign(1, Pos{});
    cur_ = {};
    cur_glyph_ = 0;
}

// Puts the cursor after the whole line, so what follows starts below it.
void Editor::below_line() { move_to(glyphs_.size()); }

// The old picture is off by the new width: back to the prompt's first row
// as it was drawn, clear below, and draw again.
void Editor::resize()
{
    const std::size_t cols = std::max<std::size_t>(io_->columns(), 1);
    if (cols == cols_)
        return;
    out_ += '\r';
    if (cur_.row > 0)
        out_ += "\x1b[" + std::to_string(cur_.row) + "A";
    out_ += "\x1b[J";
    cols_ = cols;
    fresh_screen();
    refresh();
}

// --- characters ----------------------------------------------------------

std::size_t Editor::next_char(std::size_t i) const
{
    if (i >= line_.size())
        return line_.size();
    std::size_t at = 0;
    for (const Glyph& g : glyphs_of(line_)) {
        at += g.bytes;
        if (at > i)
            return at;
    }
    return line_.size();
}

std::size_t Editor::prev_char(std::size_t i) const
{
    std::size_t at = 0, before = 0;
    for (const Glyph& g : glyphs_of(line_)) {
        if (at >= i)
            break;
        before = at;
        at += g.bytes;
    }
    return before;
}

std::size_t Editor::chars_forward(std::size_t i, long n) const
{
    for (long k = 0; k < n && i < line_.size(); ++k)
        i = next_char(i);
    return i;
}

std::size_t Editor::chars_backward(std::size_t i, long n) const
{
    for (long k = 0; k < n && i > 0; ++k)
        i = prev_char(i);
    return i;
}

// After an edit joined bytes into one character, the cursor stands after it.
void Editor::snap()
{
    point_ = std::min(point_, line_.size());
    if (point_ > 0 && prev_char(point_) != point_ && next_char(prev_char(point_)) != point_)
        point_ = next_char(prev_char(point_));
}

// --- buffer changes ------------------------------------------------------

Editor::St Editor::insert(std::string_view text)
{
    try {
        line_.insert(point_, text);
    } catch (const std::bad_alloc&) {
        return ring_bell();  // the line stays as it was
    }
    point_ += text.size();
    snap();
    return St::move;
}

Editor::St Editor::insert_char(unsigned char c)
{
    const std::size_t n = count_ >= 2 ? static_cast<std::size_t>(count_) : 1;
    return insert(std::string(n, static_cast<char>(c)));
}

// Deletes `count` characters from the cursor on; more than one go to the
// kill buffer.
Editor::St Editor::delete_chars(std::size_t count)
{
    if (count == 0 || point_ >= line_.size())
        return ring_bell();
    return delete_bytes(chars_forward(point_, static_cast<long>(count)) - point_);
}

Editor::St Editor::delete_bytes(std::size_t n)
{
    n = std::min(n, line_.size() - point_);
    if (n == 0)
        return ring_bell();
    if (next_char(point_) < point_ + n)
        kill_ = line_.substr(point_, n);
    line_.erase(point_, n);
    snap();
    return St::move;
}

Editor::St Editor::replace_line(std::string_view text)
{
    line_ = text;
    point_ = line_.size();
    return St::move;
}

Editor::St Editor::from_history(std::optional<std::string> text)
{
    return text ? replace_line(*text) : ring_bell();
}

Editor::St Editor::change_case(bool upper)
{
    const std::size_t end = word_forward(line_, point_, count_or(1));
    for (; point_ < end; ++point_) {
        char& c = line_[point_];
        if (upper && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
        else if (!upper && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    }
    return St::move;
}

// --- single keys ---------------------------------------------------------

Editor::St Editor::beg_line()
{
    point_ = 0;
    return St::move;
}

Editor::St Editor::end_line()
{
    point_ = line_.size();
    return St::move;
}

Editor::St Editor::fd_char()
{
    point_ = chars_forward(point_, count_or(1));
    return St::move;
}

Editor::St Editor::bk_char()
{
    point_ = chars_backward(point_, count_or(1));
    return St::move;
}

Editor::St Editor::del_char() { return delete_chars(static_cast<std::size_t>(count_or(1))); }

Editor::St Editor::bk_del_char()
{
    const std::size_t from = chars_backward(point_, count_or(1));
    if (from == point_)
        return ring_bell();
    const std::size_t n = point_ - from;
    point_ = from;
    return delete_bytes(n);
}

Editor::St Editor::accept() { return St::done; }

// Without a count: the rest of the line into the kill buffer. With count N:
// the text between the cursor and character N.
Editor::St Editor::kill_line()
{
    if (count_ >= 0) {
        const std::size_t col = chars_forward(0, count_);
        if (col < point_) {
            const std::size_t n = point_ - col;
            point_ = col;
            return delete_bytes(n);
        }
        return col > point_ ? delete_bytes(col - point_) : St::stay;
    }
    if (point_ == line_.size())
        return St::stay;
    kill_ = line_.substr(point_);
    line_.erase(point_);
    return St::move;
}

Editor::St Editor::redisplay()
{
    below_line();
    out_ += "\r\n";
    fresh_screen();
    return St::move;
}

Editor::St Editor::h_next() { return from_history(history_.move(count_or(1))); }
Editor::St Editor::h_prev() { return from_history(history_.move(-count_or(1))); }
Editor::St Editor::h_first() { return from_history(history_.first()); }
Editor::St Editor::h_last() { return from_history(history_.last()); }

// Reads a pattern on a "Search: " line with this same editor, then looks for
// it in the history: older lines without a count, newer ones with one.
Editor::St Editor::h_search()
{
    if (searching_)
        return ring_bell();
    const bool older = count_ < 0;
    const std::string saved_line = line_;
    const std::size_t saved_point = point_, saved_mark = mark_;
    const std::string saved_prompt = std::exchange(prompt_, "Search: ");

    searching_ = true;
    const St s = edit();
    searching_ = false;
    std::string pattern = s == St::done ? line_ : std::string();
    prompt_ = saved_prompt;
    line_ = saved_line;
    point_ = saved_point;
    mark_ = saved_mark;
    if (s == St::gone || s == St::signal)
        return s;

    if (pattern.empty())
        pattern = last_pattern_;
    else
        last_pattern_ = pattern;
    std::optional<std::string> found;
    if (!pattern.empty())
        found = history_.search(pattern, older);
    if (found) {
        line_ = *found;
        point_ = line_.size();
    } else {
        out_ += '\a';
    }
    return St::move;
}

// Exchanges the two characters around the cursor and steps past them; at
// the end of the line, the last two.
Editor::St Editor::transpose()
{
    if (point_ == 0 || next_char(0) >= line_.size())
        return ring_bell();
    if (point_ == line_.size())
        point_ = prev_char(point_);
    const std::size_t a = prev_char(point_), b = next_char(point_);
    line_ = line_.substr(0, a) + line_.substr(point_, b - point_) + line_.substr(a, point_ - a) + line_.substr(b);
    point_ = b;
    snap();
    return St::move;
}

Editor::St Editor::quote()
{
    auto c = next_key();
    return c ? insert_char(*c) : St::gone;
}

Editor::St Editor::wipe()
{
    if (mark_ > line_.size())
        return ring_bell();
    if (point_ > mark_)
        std::swap(point_, mark_);
    return mark_ == point_ ? ring_bell() : delete_bytes(mark_ - point_);
}

Editor::St Editor::exchange()
{
    auto c = next_key();
    if (!c)
        return St::gone;
    if (*c != ctl('X'))
        return ring_bell();
    if (mark_ > line_.size())
        return St::stay;
    std::swap(point_, mark_);
    snap();
    return St::move;
}

Editor::St Editor::yank() { return kill_.empty() ? St::stay : insert(kill_); }

Editor::St Editor::move_to_char()
{
    auto c = next_key();
    if (!c)
        return St::gone;
    for (std::size_t i = next_char(point_); i < line_.size(); i = next_char(i))
        if (line_[i] == static_cast<char>(*c)) {
            point_ = i;
            return St::move;
        }
    return St::stay;
}

Editor::St Editor::ring_bell()
{
    out_ += '\a';
    return St::stay;
}

// --- after ESC -----------------------------------------------------------

Editor::St Editor::meta()
{
    auto c = next_key();
    if (!c)
        return St::gone;
    if (*c == '[' || *c == 'O')
        return sequence(*c);
    if (*c >= '0' && *c <= '9') {
        long n = *c - '0';
        while ((c = next_key()) && *c >= '0' && *c <= '9')
            n = std::min(n * 10 + (*c - '0'), max_count);
        if (!c)
            return St::gone;
        push_back(*c, last_from_macro_);
        count_ = n;
        keep_count_ = true;
        return St::stay;
    }
    if (*c >= 'A' && *c <= 'Z')
        return macro(*c);
    for (const Binding& b : esc_keys)
        if (b.key == *c)
            return (this->*b.op)();
    return ring_bell();
}

// The keys terminals send as ESC [ or ESC O sequences: the arrows, Home,
// End and Delete; Insert, Page Up and Page Down do nothing. Any other
// sequence is read to its final byte, so none of it lands in the line, and
// rings the bell. Modifier parameters (ESC [ 1 ; 5 C) are not told apart.
Editor::St Editor::sequence(unsigned char introducer)
{
    std::string params;
    std::optional<unsigned char> f;
    for (;;) {
        f = next_key();
        if (!f)
            return St::gone;
        if (introducer == 'O' || *f < 0x20 || *f > 0x3f)
            break;
        if (params.size() < 16)
            params += static_cast<char>(*f);  // parameter bytes (digits, ';') and intermediates
    }
    if (*f < 0x40 || *f > 0x7e) {
        push_back(*f, last_from_macro_);  // not a sequence after all: that key is typed
        return ring_bell();
    }
    const std::string_view first = std::string_view(params).substr(0, params.find(';'));
    switch (*f) {
    case 'A': return h_prev();
    case 'B': return h_next();
    case 'C': return fd_char();
    case 'D': return bk_char();
    case 'H': return beg_line();
    case 'F': return end_line();
    case '~':
        if (introducer != '[')
            break;
        if (first == "1" || first == "7")
            return beg_line();
        if (first == "4" || first == "8")
            return end_line();
        if (first == "3")
            return del_char();
        if (first == "2" || first == "5" || first == "6")
            return St::stay;  // Insert, Page Up, Page Down
        break;
    default: break;
    }
    return ring_bell();
}

// The value of `_X_` is played as if typed. A macro cannot start another
// one, so a macro naming itself cannot loop.
Editor::St Editor::macro(unsigned char letter)
{
    const std::string name = std::string("_") + static_cast<char>(letter) + "_";
    const char* text = std::getenv(name.c_str());
    if (!text || last_from_macro_)
        return ring_bell();
    for (std::size_t i = std::string_view(text).size(); i > 0; --i)
        push_back(static_cast<unsigned char>(text[i - 1]), true);
    return St::stay;
}

Editor::St Editor::bk_kill_word()
{
    const std::size_t start = word_backward(line_, point_, count_or(1));
    if (start == point_)
        return St::stay;
    const std::size_t n = point_ - start;
    point_ = start;
    return delete_bytes(n);
}

Editor::St Editor::fd_kill_word()
{
    const std::size_t end = word_forward(line_, point_, count_or(1));
    return end == point_ ? St::stay : delete_bytes(end - point_);
}

Editor::St Editor::set_mark()
{
    mark_ = point_;
    return St::stay;
}

// The last word of the newest history line, or word N (from 0) with a count.
Editor::St Editor::last_argument()
{
    const std::string* prev = history_.newest();
    if (!prev)
        return ring_bell();
    std::vector<std::string_view> words;
    std::string_view rest = *prev;
    while (!rest.empty()) {
        const std::size_t b = rest.find_first_not_of(" \t");
        if (b == std::string_view::npos)
            break;
        rest.remove_prefix(b);
        const std::size_t e = std::min(rest.find_first_of(" \t"), rest.size());
        words.push_back(rest.substr(0, e));
        rest.remove_prefix(e);
    }
    if (count_ >= 0)
        return static_cast<std::size_t>(count_) < words.size() ? insert(words[count_]) : ring_bell();
    return words.empty() ? St::stay : insert(words.back());
}

Editor::St Editor::bk_word()
{
    point_ = word_backward(line_, point_, count_or(1));
    return St::move;
}

Editor::St Editor::fd_word()
{
    point_ = word_forward(line_, point_, count_or(1));
    return St::move;
}

Editor::St Editor::lower_word() { return change_case(false); }
Editor::St Editor::upper_word() { return change_case(true); }

Editor::St Editor::toggle_meta()
{
    rl_meta_chars = !rl_meta_chars;
    return redisplay();
}

Editor::St Editor::copy_region()
{
    if (mark_ > line_.size())
        return ring_bell();
    const auto [from, to] = std::minmax(point_, mark_);
    kill_ = line_.substr(from, to - from);
    return St::stay;
}

// --- completion ----------------------------------------------------------

// Moves to the end of the word under the cursor and returns the word.
std::string Editor::take_word()
{
    point_ = word_end(line_, point_);
    snap();
    refresh();
    const std::size_t start = word_start(line_, point_);
    return line_.substr(start, point_ - start);
}

void Editor::show_list(const std::vector<std::string>& names)
{
    if (names.empty())
        return;
    below_line();
    out_ += columns(names, cols_);
    fresh_screen();
    refresh();
}

Editor::St Editor::complete_word()
{
    const std::string word = take_word();
    auto c = rl_complete(word, lister_);
    if (!c) {
        show_list(rl_list_possib(word, lister_));
        return ring_bell();
    }
    const St s = insert(c->insert);
    if (!c->unique)
        out_ += '\a';
    return s;
}

Editor::St Editor::list_possible()
{
    const std::vector<std::string> names = rl_list_possib(take_word(), lister_);
    if (names.empty())
        return ring_bell();
    show_list(names);
    return St::stay;
}

}  // namespace lineedit

// The editing core: key dispatch through two tables, the operations, and the
// redisplay. Every byte written goes through out_ and leaves in one write
// before each key is read. The operator's keys and the `_X_` macro texts are
// the only input; nothing here runs or opens anything but the completion
// listing of the menu tree.
#include "editor.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace lineedit {
namespace {

constexpr unsigned char ctl(char c) { return static_cast<unsigned char>(c & 0x1f); }
constexpr unsigned char esc = 0x1b;
constexpr unsigned char del = 0x7f;
constexpr long max_count = 100000;  // a typed count saturates here

bool is_alnum(unsigned char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'); }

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
    out_ += prompt_;
    Result r{Outcome::end, {}};
    switch (edit()) {
    case St::done:
        r = {Outcome::line, line_};
        out_ += "\r\n";
        break;
    case St::signal:
        r = {signal_, {}};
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
    for (;;) {
        auto c = next_key();
        if (!c)
            return St::gone;
        St s = special(*c);
        if (!keep_count_)
            count_ = -1;
        keep_count_ = false;
        if (s == St::move)
            reposition();
        else if (s != St::stay)
            return s;
    }
}

// The terminal's own characters come before the key tables.
Editor::St Editor::special(unsigned char c)
{
    if (rl_meta_chars && c >= 0x80)
        return dispatch(c);
    if (c == special_.rl_erase)
        return bk_del_char();
    if (c == del)
        return del_char();
    if (c == special_.rl_kill) {
        if (point_ != 0) {
            point_ = 0;
            reposition();
        }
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
    return io_->key();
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

// DEL as ^?, other control bytes but tab as ^X, high bytes as M- and the
// display form of their low seven bits, so no raw control byte reaches the
// terminal from the line.
void Editor::show(unsigned char c)
{
    if (c == del) {
        out_ += "^?";
    } else if (c < 0x20 && c != '\t') {
        out_ += '^';
        out_ += static_cast<char>(c + 64);
    } else if (rl_meta_chars && c >= 0x80) {
        out_ += "M-";
        show(c & 0x7f);
    } else {
        out_ += static_cast<char>(c);
    }
}

std::size_t Editor::width(unsigned char c) const
{
    if (c == del || (c < 0x20 && c != '\t'))
        return 2;
    if (rl_meta_chars && c >= 0x80)
        return 2 + width(c & 0x7f);
    return 1;
}

std::size_t Editor::width(std::string_view s) const
{
    std::size_t w = 0;
    for (char c : s)
        w += width(static_cast<unsigned char>(c));
    return w;
}

void Editor::back_over(std::string_view s) { out_.append(width(s), '\b'); }

void Editor::reposition()
{
    out_ += '\r';
    out_ += prompt_;
    for (std::size_t i = 0; i < point_; ++i)
        show(static_cast<unsigned char>(line_[i]));
}

// Draws the whole line again and blanks what is left of a longer old one;
// the caller's move puts the cursor back.
Editor::St Editor::redraw(std::size_t old_width)
{
    out_ += '\r';
    out_ += prompt_;
    for (char c : line_)
        show(static_cast<unsigned char>(c));
    const std::size_t w = width(line_);
    if (old_width > w)
        out_.append(old_width - w, ' ');
    return St::move;
}

// --- buffer changes ------------------------------------------------------

Editor::St Editor::insert(std::string_view text)
{
    try {
        line_.insert(point_, text);
    } catch (const std::bad_alloc&) {
        return ring_bell();  // the line stays as it was
    }
    for (std::size_t i = point_; i < line_.size(); ++i)
        show(static_cast<unsigned char>(line_[i]));
    point_ += text.size();
    return point_ == line_.size() ? St::stay : St::move;
}

Editor::St Editor::insert_char(unsigned char c)
{
    const std::size_t n = count_ >= 2 ? static_cast<std::size_t>(count_) : 1;
    return insert(std::string(n, static_cast<char>(c)));
}

Editor::St Editor::delete_chars(std::size_t count)
{
    if (count == 0 || point_ >= line_.size())
        return ring_bell();
    count = std::min(count, line_.size() - point_);
    if (count > 1)
        kill_ = line_.substr(point_, count);
    const std::size_t old_width = width(line_);
    line_.erase(point_, count);
    return redraw(old_width);
}

Editor::St Editor::replace_line(std::string_view text)
{
    const std::size_t old_width = width(line_);
    line_ = text;
    point_ = line_.size();
    redraw(old_width);
    const std::size_t w = width(line_);
    if (old_width > w)
        out_.append(old_width - w, '\b');  // back over the blanks to the end
    return St::stay;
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
        show(static_cast<unsigned char>(c));
    }
    return St::stay;
}

// --- single keys ---------------------------------------------------------

Editor::St Editor::beg_line()
{
    if (point_ == 0)
        return St::stay;
    point_ = 0;
    return St::move;
}

Editor::St Editor::end_line()
{
    for (; point_ < line_.size(); ++point_)
        show(static_cast<unsigned char>(line_[point_]));
    return St::stay;
}

Editor::St Editor::fd_char()
{
    for (long i = 0; i < count_or(1) && point_ < line_.size(); ++i, ++point_)
        show(static_cast<unsigned char>(line_[point_]));
    return St::stay;
}

Editor::St Editor::bk_char()
{
    for (long i = 0; i < count_or(1) && point_ > 0; ++i)
        back_over(std::string_view(line_).substr(--point_, 1));
    return St::stay;
}

Editor::St Editor::del_char() { return delete_chars(static_cast<std::size_t>(count_or(1))); }

Editor::St Editor::bk_del_char()
{
    std::size_t n = 0;
    for (long i = 0; i < count_or(1) && point_ > 0; ++i, ++n)
        back_over(std::string_view(line_).substr(--point_, 1));
    return delete_chars(n);
}

Editor::St Editor::accept() { return St::done; }

// Without a count: the rest of the line into the kill buffer. With count N:
// the text between the cursor and column N.
Editor::St Editor::kill_line()
{
    if (count_ >= 0) {
        const std::size_t col = std::min(static_cast<std::size_t>(count_), line_.size());
        if (col < point_) {
            const std::size_t n = point_ - col;
            point_ = col;
            return delete_chars(n);
        }
        return col > point_ ? delete_chars(col - point_) : St::stay;
    }
    if (point_ == line_.size())
        return St::stay;
    kill_ = line_.substr(point_);
    line_.erase(point_);
    const std::size_t w = width(kill_);
    out_.append(w, ' ');
    out_.append(w, '\b');
    return St::stay;
}

Editor::St Editor::redisplay()
{
    out_ += "\r\n";
    out_ += prompt_;
    for (char c : line_)
        show(static_cast<unsigned char>(c));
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
    const std::size_t saved_point = point_, saved_mark = mark_, old_width = prompt_.size() + width(line_);
    const std::string saved_prompt = std::exchange(prompt_, "Search: ");
    out_ += '\r';
    out_.append(old_width, ' ');
    out_ += '\r';
    out_ += prompt_;

    searching_ = true;
    const St s = edit();
    searching_ = false;
    std::string pattern = s == St::done ? line_ : std::string();
    const std::size_t search_width = prompt_.size() + width(line_);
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
    out_ += '\r';
    out_.append(search_width, ' ');
    return redraw(0);
}

// Exchanges the two characters around the cursor and steps past them; at
// the end of the line, the last two.
Editor::St Editor::transpose()
{
    if (point_ == 0 || line_.size() < 2)
        return ring_bell();
    if (point_ == line_.size())
        --point_;
    std::swap(line_[point_ - 1], line_[point_]);
    ++point_;
    return redraw(width(line_));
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
    if (point_ > mark_) {
        std::swap(point_, mark_);
        reposition();
    }
    return delete_chars(mark_ - point_);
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
    return St::move;
}

Editor::St Editor::yank() { return kill_.empty() ? St::stay : insert(kill_); }

Editor::St Editor::move_to_char()
{
    auto c = next_key();
    if (!c)
        return St::gone;
    const std::size_t i = point_ + 1 < line_.size() ? line_.find(static_cast<char>(*c), point_ + 1) : std::string::npos;
    if (i == std::string::npos)
        return St::stay;
    point_ = i;
    return St::move;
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
    if (*c == '[' || *c == 'O') {
        auto d = next_key();
        if (!d)
            return St::gone;
        switch (*d) {
        case 'A': return h_prev();
        case 'B': return h_next();
        case 'C': return fd_char();
        case 'D': return bk_char();
        default: return ring_bell();
        }
    }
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
    back_over(std::string_view(line_).substr(start, n));
    point_ = start;
    return delete_chars(n);
}

Editor::St Editor::fd_kill_word()
{
    const std::size_t end = word_forward(line_, point_, count_or(1));
    return end == point_ ? St::stay : delete_chars(end - point_);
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
    const std::size_t start = word_backward(line_, point_, count_or(1));
    back_over(std::string_view(line_).substr(start, point_ - start));
    point_ = start;
    return St::stay;
}

Editor::St Editor::fd_word()
{
    const std::size_t end = word_forward(line_, point_, count_or(1));
    for (; point_ < end; ++point_)
        show(static_cast<unsigned char>(line_[point_]));
    return St::stay;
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
    const std::size_t end = word_end(line_, point_);
    for (; point_ < end; ++point_)
        show(static_cast<unsigned char>(line_[point_]));
    const std::size_t start = word_start(line_, point_);
    return line_.substr(start, point_ - start);
}

void Editor::show_list(const std::vector<std::string>& names)
{
    if (names.empty())
        return;
    out_ += columns(names);
    out_ += prompt_;
    for (char c : line_)
        show(static_cast<unsigned char>(c));
    back_over(std::string_view(line_).substr(point_));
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

// Text utilities of the store library. Pure, apart from the two writes to a
// caller's descriptor.
#include "text.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>

#include "codec.h"
#include "sockets.h"

namespace dbcom {

namespace {

// The first vsnprintf only measures: it runs on a copy because a va_list is used up by reading it.
// The string gets one extra byte for the NUL that vsnprintf writes, and that byte is then dropped.
// A format error (negative) and an empty result both give an empty string.
std::string vformat(const char* fmt, va_list ap)
{
    va_list copy;
    va_copy(copy, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n <= 0)
        return {};
    std::string out(std::size_t(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), fmt, ap);
    out.pop_back();
    return out;
}

}  // namespace

// Records the logical capacity and reserves at least that much; callers pass only values at or
// above the current one.
void Smartbuf::grow_to(std::size_t cap)
{
    cap_ = cap;
    data_.reserve(cap_);
}

void Smartbuf::append(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vappend(fmt, ap);
    va_end(ap);
}

// Worked example: cap 64 and 64 bytes held makes cap 128. A 70-byte piece is then at least the 64
// bytes free, so cap becomes 512, leaving 448 free. The piece always ends with room for a NUL
// after it.
void Smartbuf::vappend(const char* fmt, va_list ap)
{
    std::string piece = vformat(fmt, ap);
    std::size_t cap = cap_;
    if (data_.size() == cap)
        cap += 64;
    while (piece.size() >= cap - data_.size())  // room for the piece and its NUL
        cap *= 4;
    grow_to(cap);
    data_ += piece;
}

// Grows by 64 once size plus 2 reaches the capacity, keeping room for the character and a NUL;
// e.g. 62 bytes held in 64 becomes capacity 128.
void Smartbuf::append_char(char c)
{
    if (data_.size() + 2 >= cap_)
        grow_to(cap_ + 64);
    data_ += c;
}

// An exact fill is allowed here: 60 held plus 4 stays at 64, while 60 plus 10 makes 256.
void Smartbuf::append_bytes(std::string_view bytes)
{
    std::size_t cap = cap_;
    while (data_.size() + bytes.size() > cap)
        cap *= 4;
    grow_to(cap);
    data_ += bytes;
}

// Grows only to the exact sum, without the x4 step.
void Smartbuf::append(const Smartbuf& other)
{
    grow_to(std::max(cap_, data_.size() + other.size()));
    data_ += other.data_;
}

void Smartbuf::prepend(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vprepend(fmt, ap);
    va_end(ap);
}

// Starts from the size plus 64 rather than the capacity, then keeps the larger: with 100 bytes
// held, capacity 256 and a 30-byte piece, 164 is enough, and 256 is kept.
void Smartbuf::vprepend(const char* fmt, va_list ap)
{
    std::string piece = vformat(fmt, ap);
    std::size_t cap = data_.size() + 64;
    while (piece.size() + data_.size() >= cap)
        cap *= 4;
    grow_to(std::max(cap, cap_));
    data_.insert(0, piece);
}

void Smartbuf::prepend_bytes(std::string_view bytes)
{
    std::size_t cap = cap_;
    while (data_.size() + bytes.size() > cap)
        cap *= 4;
    grow_to(cap);
    data_.insert(0, bytes);
}

void Smartbuf::prepend(const Smartbuf& other)
{
    grow_to(std::max(cap_, data_.size() + other.size()));
    data_.insert(0, other.data_);
}

// Moves the bytes out, then resets the object to a fresh 64-byte buffer so it can be used again.
std::string Smartbuf::release() &&
{
    std::string out = std::move(data_);
    *this = Smartbuf();
    return out;
}

// Starting with one empty piece means empty text gives one empty piece, "a,,b" gives "a", "" and
// "b", and a trailing separator gives a final empty piece.
std::vector<std::string> str_split(char sep, std::string_view text)
{
    std::vector<std::string> pieces(1);
    for (char c : text) {
        if (c == sep)
            pieces.emplace_back();
        else
            pieces.back() += c;
    }
    return pieces;
}

std::string str_join(char sep, const std::vector<std::string>& pieces)
{
    if (pieces.empty())
        return {};
    if (sep == '\0')
        return pieces.front();
    std::string out = pieces.front();
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        out += sep;
        out += pieces[i];
    }
    return out;
}

namespace {

// The programs keep the C locale, where only A to Z have another case:
// folded here rather than by a library call for every character.
char fold(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equal_any_case(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return fold(x) == fold(y); });
}

}  // namespace

std::string str_lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = fold(c);
    return out;
}

// An empty part matches at the start, so it is found in any non-empty text but not in empty text.
bool contains_any_case(std::string_view text, std::string_view part)
{
    const auto same = [](char a, char b) { return fold(a) == fold(b); };
    return std::search(text.begin(), text.end(), part.begin(), part.end(), same) != text.end();
}

std::optional<std::string_view> first_line_containing(std::string_view text, std::string_view part)
{
    const auto line_at = [&](std::size_t at) {
        const std::size_t start = at == 0 ? 0 : text.rfind('\n', at - 1) + 1;  // npos + 1 is 0
        // The line ends at the next line end after `at`, or at the end of the text.
        return text.substr(start, std::min(text.find('\n', at), text.size()) - start);
    };
    if (part.find('\n') != std::string_view::npos)
        return std::nullopt;  // no line holds a line end
    if (part.empty()) {       // every line holds it but an empty one
        const std::size_t at = text.find_first_not_of('\n');
        return at == std::string_view::npos ? std::nullopt : std::optional(line_at(at));
    }
    // The first place that holds `part` is on the line sought. Its first
    // character is looked for in both cases by the library's search, which
    // is far quicker than comparing at every place (var/config at each start).
    const char lower = fold(part[0]);
    // Only a letter gets a different upper case; for anything else both cursors share one search.
    const char upper = lower >= 'a' && lower <= 'z' ? static_cast<char>(lower - 'a' + 'A') : lower;
    std::size_t next_lower = text.find(lower), next_upper = lower == upper ? next_lower : text.find(upper);
    while (true) {
        const std::size_t at = std::min(next_lower, next_upper);
        if (at == std::string_view::npos)
            return std::nullopt;
        // Near the end, substr gives a shorter view, whose size differs, so the comparison fails
        // without reading past the text. Example: part "Var" in "x\nfoo VAR": only 'V' is found,
        // at 6, "VAR" matches, and the line "foo VAR" is returned.
        if (equal_any_case(text.substr(at, part.size()), part))
            return line_at(at);
        // Each cursor that stood at the failed place moves on, so every candidate is tried once.
        if (next_lower == at)
            next_lower = text.find(lower, at + 1);
        if (next_upper == at)
            next_upper = lower == upper ? next_lower : text.find(upper, at + 1);
    }
}

namespace {

void skip_blanks(std::string_view t, std::size_t& i)
{
    while (i < t.size() && t[i] == ' ')
        ++i;
}

// Blanks before and after are skipped; there is no sign. It gives nothing rather than let v * 10 +
// 9 pass LONG_MAX.
std::optional<long> number(std::string_view t, std::size_t& i)
{
    skip_blanks(t, i);
    if (i >= t.size() || !std::isdigit(static_cast<unsigned char>(t[i])))
        return std::nullopt;
    long v = 0;
    for (; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i) {
        if (v > (LONG_MAX - 9) / 10)
            return std::nullopt;
        v = v * 10 + (t[i] - '0');
    }
    skip_blanks(t, i);
    return v;
}

}  // namespace

// Trace of "1,3-5, 7": from 0 it gives 1-1 with next 2, from 2 it gives 3-5 with next 6, and from
// 6 it gives 7-7 with no next. "3x" is malformed because 'x' is not a comma.
RangeItem parse_range(std::string_view t, std::size_t i)
{
    RangeItem r;
    auto low = number(t, i);
    if (!low)
        return r;
    auto high = low;
    if (i < t.size() && t[i] == '-') {
        ++i;
        high = number(t, i);
        if (!high)
            return r;
    }
    if (i < t.size() && t[i] != ',')
        return r;
    r.low = *low;
    r.high = *high;
    // A trailing comma, as in "1,", yields next 2, and parsing there gives a malformed item.
    if (i < t.size())
        r.next = i + 1;
    return r;
}

// The full length on success, -1 when write_all fails.
long fd_puts(int fd, std::string_view text)
{
    return write_all(fd, as_bytes(text)) ? long(text.size()) : -1;
}

long fd_printf(int fd, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::string text = vformat(fmt, ap);
    va_end(ap);
    return fd_puts(fd, text);
}

// Lead bytes 0x80 to 0xc1 (continuations and always-overlong two-byte forms) and 0xf5 up are
// refused. Example: c3 a9 gives code 3, then 3 << 6 | 0x29 = 0xe9, which is at least 0x80, so the
// result is U+00E9 with length 2. e0 80 80 decodes to 0, below 0x800, so it is refused.
Utf8Char utf8_char(std::string_view text, std::size_t pos)
{
    if (pos >= text.size())
        return {};
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80)
        return {lead, 1};
    std::size_t n;
    char32_t code;
    char32_t least;  // below this the form is overlong
    if (lead >= 0xc2 && lead <= 0xdf) {
        n = 2, code = lead & 0x1f, least = 0x80;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        n = 3, code = lead & 0x0f, least = 0x800;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        n = 4, code = lead & 0x07, least = 0x10000;
    } else {
        return {};
    }
    // A sequence cut short by the end of the text is refused.
    if (text.size() - pos < n)
        return {};
    for (std::size_t i = 1; i < n; ++i) {
        const unsigned char c = byte(pos + i);
        if ((c & 0xc0) != 0x80)
            return {};
        code = code << 6 | (c & 0x3f);
    }
    if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return {};
    return {code, n};
}

// Empty text passes; DEL through 0x9f covers DEL and the C1 controls.
bool utf8_printable(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = utf8_char(text, i);
        if (c.length == 0 || c.code < 0x20 || (c.code >= 0x7f && c.code < 0xa0))
            return false;
        i += c.length;
    }
    return true;
}

// Example: 61 c3 a9 with limit 2 takes 'a', then stops because the two-byte character would reach
// byte 3, giving "a". A stray byte counts as one byte, so malformed bytes can stay in the prefix.
std::string_view utf8_prefix(std::string_view text, std::size_t limit)
{
    if (text.size() <= limit)
        return text;
    std::size_t end = 0;
    for (std::size_t i = 0; i < limit;) {
        const std::size_t n = std::max<std::size_t>(utf8_char(text, i).length, 1);  // a stray byte stands alone
        if (i + n > limit)
            break;
        i += n;
        end = i;
    }
    return text.substr(0, end);
}

}  // namespace dbcom

// Token and field splitting, numbers, entity form and escaping.
#include "tokens.h"

#include <cstdlib>

namespace shell {
namespace {

// The blank is the only separator for the blank-token functions below; ',' and '/' count as
// separators only in reachtoken.
constexpr char kBlank = ' ';

// Start offset of blank-token `index`, or nothing.
std::optional<std::size_t> token_start(std::string_view text, int index)
{
    // Token 1 always starts at offset 0, so text that opens with blanks yields an empty first
    // token. Each later step skips the rest of a token and then its run of blanks; "a  b" with
    // index 2 stops at offset 3.
    if (text.empty() || index < 1)
        return std::nullopt;
    std::size_t pos = 0;
    for (int i = 1; i < index; ++i) {
        while (pos < text.size() && text[pos] != kBlank)
            ++pos;
        while (pos < text.size() && text[pos] == kBlank)
            ++pos;
        if (pos == text.size())
            return std::nullopt;
    }
    return pos;
}

// Fields are one more than the separators, so empty fields count too: "a..b" gives 3.
int count_fields(std::string_view text, std::string_view counted)
{
    if (text.empty())
        return 0;
    int n = 1;
    for (char c : text)
        if (counted.find(c) != std::string_view::npos)
            ++n;
    return n;
}

// An index past the last separator gives nothing; the last field runs to the end of the text.
std::optional<std::string> field(std::string_view text, char sep, int index)
{
    if (text.empty() || index < 1)
        return std::nullopt;
    std::size_t start = 0;
    for (int i = 1; i < index; ++i) {
        std::size_t next = text.find(sep, start);
        if (next == std::string_view::npos)
            return std::nullopt;
        start = next + 1;
    }
    std::size_t end = text.find(sep, start);
    return std::string(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

void replace_all(std::string& s, std::string_view from, std::string_view to)
{
    std::size_t pos = 0;
    while ((pos = s.find(from, pos)) != std::string::npos) {
        s.replace(pos, from.size(), to);
        // Moving past the inserted text keeps it from being searched again, so a `to` that
        // contains `from` (as "&amp;" contains "&") cannot loop forever.
        pos += to.size();
    }
}

}  // namespace

int getnumberoftokens(std::string_view text)
{
    if (text.empty())
        return 0;
    int count = 0;
    // A blank counts when it ends a run, that is, when the next character is not a blank or the
    // text ends. "a b" counts 1 and adds the final token for 2; "a b " counts 2 and adds nothing;
    // " a" gives 2, an empty token and "a".
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == kBlank && (i + 1 == text.size() || text[i + 1] != kBlank))
            ++count;  // one per run of blanks
    return text.back() == kBlank ? count : count + 1;
}

std::optional<std::string> gettoken(std::string_view text, int index)
{
    auto start = token_start(text, index);
    if (!start)
        return std::nullopt;
    std::size_t end = text.find(kBlank, *start);
    return std::string(text.substr(*start, end == std::string_view::npos ? std::string_view::npos : end - *start));
}

std::optional<std::string> getspacedtoken(std::string_view text, int index)
{
    auto start = token_start(text, index);
    if (!start)
        return std::nullopt;
    return std::string(text.substr(*start));
}

// Skips index-2 tokens and their separators, then scans token index-1 and returns the offset just
// past it. For "a,b c" and index 3, 'a' and ',' are skipped and the blank at offset 3 is returned.
// Only blanks are skipped after a separator, so ",," makes an empty token.
std::optional<std::size_t> reachtoken(std::string_view text, int index)
{
    if (index < 2 || text.empty())
        return std::nullopt;
    auto is_sep = [](char c) { return c == ',' || c == ' ' || c == '/'; };
    std::size_t pos = 0;
    auto scan_token = [&] {
        while (pos < text.size() && !is_sep(text[pos]))
            ++pos;
    };
    for (int i = 1; i <= index - 2; ++i) {
        scan_token();
        if (pos == text.size())
            return std::nullopt;
        ++pos;  // the separator
        while (pos < text.size() && text[pos] == kBlank)
            ++pos;
    }
    scan_token();
    if (pos == text.size())
        return std::nullopt;
    return pos;
}

int get_dot_tokens(std::string_view text) { return count_fields(text, "."); }
std::optional<std::string> get_dot_token(std::string_view text, int index) { return field(text, '.', index); }
int get_colon_tokens(std::string_view text) { return count_fields(text, ":;"); }
std::optional<std::string> get_colon_token(std::string_view text, int index) { return field(text, ';', index); }
int get_n_tokens(std::string_view text) { return count_fields(text, "\n"); }
std::optional<std::string> get_n_token(std::string_view text, int index) { return field(text, '\n', index); }

int isint(std::string_view text)
{
    if (text.empty())
        return -1;
    for (char c : text)
        if (c < '0' || c > '9')
            return -1;
    // Like atoi, but defined for every length: wraps instead of overflowing.
    unsigned value = 0;
    // Digits accumulate left to right: "305" gives 3, 30 and then 305.
    for (char c : text)
        value = value * 10u + static_cast<unsigned>(c - '0');
    return static_cast<int>(value);
}

void encode_octetstring(std::string& buf)
{
    // "&" goes first so that the entities added by the later steps keep their own "&": "a b"
    // becomes "a&nbsp;b", not "a&amp;nbsp;b".
    replace_all(buf, "&", "&amp;");
    replace_all(buf, " ", "&nbsp;");
    replace_all(buf, "'", "&#39;");
    replace_all(buf, "\"", "&quot;");
    replace_all(buf, "<", "&#060;");
    replace_all(buf, ">", "&#062;");
}

void decode_octetstring(std::string& buf)
{
    replace_all(buf, "&nbsp;", " ");
    // One pass: "&amp;" loses its "amp;" and the scan moves on by one, so the
    // "&" it leaves may start an entity that the next step resolves.
    for (std::size_t i = 0; i < buf.size(); ++i)
        if (buf.compare(i, 5, "&amp;") == 0)
            buf.erase(i + 1, 4);
    replace_all(buf, "&#39;", "'");
    replace_all(buf, "&quot;", "\"");
    replace_all(buf, "&#060;", "<");
    replace_all(buf, "&#062;", ">");
}

std::string escape_valuestring(std::string_view text)
{
    std::string out;
    // Twice the length covers the case where every character gets a backslash.
    out.reserve(text.size() * 2);
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\\' || c == ':')
            out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

void unescape_octetstring(std::string& buf)
{
    // `out` never passes `i`, so the string can be compacted in place. A backslash before any
    // other character, or at the very end, stays as it is: "a\:b" becomes "a:b", while "a\x" is
    // unchanged.
    std::size_t out = 0;
    for (std::size_t i = 0; i < buf.size(); ++i) {
        char c = buf[i];
        if (c == '\\' && i + 1 < buf.size()) {
            char n = buf[i + 1];
            if (n == ':' || n == '\\' || n == ' ' || n == '\n') {
                buf[out++] = n;
                ++i;
                continue;
            }
        }
        buf[out++] = c;
    }
    buf.resize(out);
}

void strpull(std::string& s, std::size_t n)
{
    // An `n` larger than the string empties it.
    s.erase(0, std::min(n, s.size()));
}

void strpush(std::string& s, std::size_t n)
{
    if (s.empty())
        return;
    // The first character and the n positions behind it keep their contents:
    // duplicate the gap from what was there.
    std::string gap = s.substr(1, std::min(n, s.size() - 1));
    // For "abc" and n 2 the gap is "bc", giving "abcbc". When the string is too short the gap is
    // padded with NULs: "ab" and n 3 give "ab\0\0b".
    gap.resize(n, '\0');
    s.insert(1, gap);
}

void strreplace(std::string& s, std::size_t pos, std::string_view replacement)
{
    if (pos >= s.size())
        return;
    if (replacement.empty()) {
        s.erase(pos, 1);  // nothing to put there: the character goes
        return;
    }
    // A single character is replaced by the whole replacement, which may be longer than one
    // character.
    s.replace(pos, 1, replacement);
}

}  // namespace shell

namespace shell {

std::optional<std::string> reply_value(std::string_view reply)
{
    std::size_t eol = reply.find('\n');
    if (eol != std::string_view::npos)
        reply = reply.substr(0, eol);
    // Only the first word after the key is returned: "k 5 6\nx" gives "5".
    return gettoken(reply, 2);
}

}  // namespace shell

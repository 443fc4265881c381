// Token and field splitting, numbers, entity form and escaping.
#include <gtest/gtest.h>

#include <optional>

#include "tokens.h"

using namespace shell;
using Opt = std::optional<std::string>;

// Exercises the text helpers of the shell: counting and picking blank-separated tokens, reaching a
// token's position, splitting at dots, newlines and colons, strict integer parsing, entity
// encoding, backslash escaping, in-place string edits and reading a get reply's value. Token
// indexes start at 1, and out-of-range picks give nullopt.
TEST(Tokens, Count)
{
    // Only ' ' separates. A leading blank opens an empty first token, so " a" counts 2, while a
    // trailing blank opens none, so "a b " counts 2. A tab is part of a token, so "a\tb" is 1.
    struct { const char* text; int n; } cases[] = {
        {"", 0}, {"a", 1}, {"a b", 2}, {"a b ", 2}, {"   ", 1}, {" a", 2},
        {"config  interface wlan ", 3}, {"a\tb", 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(getnumberoftokens(c.text), c.n);
    }
}

TEST(Tokens, GetToken)
{
    // A run of blanks is one separator: "show  ip" #2 is "ip". The empty token before a leading
    // blank is still index 1.
    struct { const char* text; int index; Opt want; } cases[] = {
        {"a b", 3, std::nullopt}, {"a b", 0, std::nullopt}, {"a b", -1, std::nullopt},
        {"show  ip", 2, "ip"}, {" a", 1, ""}, {" a", 2, "a"}, {"   ", 1, ""},
        {"a b ", 3, std::nullopt}, {"", 1, std::nullopt}, {"config  interface wlan ", 2, "interface"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " #" + std::to_string(c.index));
        EXPECT_EQ(gettoken(c.text, c.index), c.want);
    }
}

TEST(Tokens, SpacedToken)
{
    // The result runs from the token to the line end, inner and trailing blanks kept.
    EXPECT_EQ(getspacedtoken("config ap-name  my ap ", 2), Opt("ap-name  my ap "));
    EXPECT_EQ(getspacedtoken("config  interface wlan ", 2), Opt("interface wlan "));
    EXPECT_EQ(getspacedtoken("a", 2), std::nullopt);
}

TEST(Tokens, ReachToken)
{
    const std::string line = "config interface wlan 2.4GHz channel 6";
    // The result is the offset of the separator before the token, so token 1 has none, and 7 is
    // past the six tokens.
    EXPECT_EQ(reachtoken(line, 6), line.find(" 6"));
    EXPECT_EQ(reachtoken(line, 7), std::nullopt);
    EXPECT_EQ(reachtoken(line, 1), std::nullopt);
    EXPECT_EQ(reachtoken("", 2), std::nullopt);
    // Blanks after a separator are skipped before the next token.
    const std::string spaced = "config  ip   address  1.2.3.4";
    // The offset lands on the first blank of the run, so the substring starts with two blanks.
    EXPECT_EQ(spaced.substr(*reachtoken(spaced, 4)), "  1.2.3.4");
    // "," and "/" also end a token.
    EXPECT_EQ(reachtoken("a,b/c d", 3), std::optional<std::size_t>(3));
}

TEST(Tokens, Fields)
{
    EXPECT_EQ(get_dot_tokens("192.168.0.1"), 4);
    EXPECT_EQ(get_dot_token("192.168.0.1", 4), Opt("1"));
    // An empty field between two dots counts, so "1..2" has three fields.
    EXPECT_EQ(get_dot_token("1..2", 2), Opt(""));
    EXPECT_EQ(get_dot_token("1..2", 3), Opt("2"));
    EXPECT_EQ(get_dot_token("1..2", 4), std::nullopt);
    EXPECT_EQ(get_n_token("a\nb", 3), std::nullopt);
    // Unlike blank tokens, a trailing newline opens an empty last field.
    EXPECT_EQ(get_n_tokens("a\nb\n"), 3);
    EXPECT_EQ(get_n_token("a\nb\n", 3), Opt(""));
    // The counter counts ':' too; the splitter splits at ';' only.
    EXPECT_EQ(get_colon_tokens("a;b:c"), 3);
    EXPECT_EQ(get_colon_token("a;b:c", 1), Opt("a"));
    EXPECT_EQ(get_colon_token("a;b:c", 2), Opt("b:c"));
    EXPECT_EQ(get_colon_token("a;b:c", 3), std::nullopt);
    EXPECT_EQ(get_dot_tokens(""), 0);
}

TEST(Tokens, IsInt)
{
    // isint returns the value, or -1 unless every byte is a decimal digit. Signs, blanks, dots and
    // a non-digit byte all fail, and an empty string fails too.
    struct { const char* text; int want; } cases[] = {
        {"0", 0}, {"007", 7}, {"4094", 4094}, {"", -1}, {"-5", -1}, {"+5", -1}, {"5 ", -1},
        {"1.5", -1}, {"\xb5", -1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isint(c.text), c.want);
    }
    EXPECT_NO_FATAL_FAILURE(isint(std::string(400, '9')));  // no overflow trap
}

TEST(Tokens, EntityForm)
{
    // Blank, '&', '<', '>', '\'' and '"' each become an entity, and decoding the encoded form
    // restores the plain text.
    struct { const char* plain; const char* encoded; } cases[] = {
        {"a b&<c>", "a&nbsp;b&amp;&#060;c&#062;"},
        {"it's \"x\"", "it&#39;s&nbsp;&quot;x&quot;"},
        {"&&", "&amp;&amp;"},
        {"", ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.plain);
        std::string s = c.plain;
        encode_octetstring(s);
        EXPECT_EQ(s, c.encoded);
        decode_octetstring(s);
        EXPECT_EQ(s, c.plain);
    }
    // "&amp;" resolves before the other entities but after "&nbsp;".
    std::string s = "&amp;quot;";
    decode_octetstring(s);
    EXPECT_EQ(s, "\"");
    s = "&amp;nbsp;";
    decode_octetstring(s);
    EXPECT_EQ(s, "&nbsp;");
    s = "x&am";
    decode_octetstring(s);
    // An unfinished entity stays as it is.
    EXPECT_EQ(s, "x&am");
    // Long values grow without limit.
    s = std::string(5000, '<');
    encode_octetstring(s);
    // Each '<' becomes the six characters "&#060;", so 5000 grow to 30000.
    EXPECT_EQ(s.size(), 5000u * 6);
}

TEST(Tokens, Escaping)
{
    const std::string plain = "a:b c\\d";
    std::string esc = escape_valuestring(plain);
    // A backslash goes before each ':', ' ' and '\\', so three escapes add three characters.
    EXPECT_EQ(esc, "a\\:b\\ c\\\\d");
    EXPECT_EQ(esc.size(), plain.size() + 3);
    unescape_octetstring(esc);
    EXPECT_EQ(esc, plain);
    // Unescaping collapses "\\\\" to one backslash, and a backslash before 'x' is kept.
    std::string other = "a\\xb\\\\:";  // a backslash before another character stays
    unescape_octetstring(other);
    EXPECT_EQ(other, "a\\xb\\:");
    // A newline is escaped like a blank.
    EXPECT_EQ(escape_valuestring("x\ny"), "x\\\ny");
}

TEST(Tokens, InPlaceEditors)
{
    std::string s = "abcdef";
    // strpull drops the first n characters, and asking for more than remain empties the string.
    strpull(s, 2);
    EXPECT_EQ(s, "cdef");
    strpull(s, 10);
    EXPECT_EQ(s, "");
    s = "a<b";
    // strreplace swaps the one character at the index for the given text.
    strreplace(s, 1, "&#060;");
    EXPECT_EQ(s, "a&#060;b");
    s = "xyz";
    // strpush opens n characters after the first one and keeps the rest shifted right; the new
    // characters are not checked.
    strpush(s, 2);
    EXPECT_EQ(s.size(), 5u);
    EXPECT_EQ(s[0], 'x');
    EXPECT_EQ(s.substr(3), "yz");
}

TEST(Tokens, ReplyValue)
{
    // The line end of a get reply is not part of the value.
    EXPECT_EQ(reply_value("system:basicSettings:apName AP-1\n"), Opt("AP-1"));
    // Only the first line's value is returned.
    EXPECT_EQ(reply_value("k v\nk2 w\n"), Opt("v"));
    // A key with no blank after it has no value.
    EXPECT_EQ(reply_value("k\n"), std::nullopt);
    EXPECT_EQ(reply_value(""), std::nullopt);
}

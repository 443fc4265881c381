// The library's text utilities: the growable buffer's steps, splitting and
// joining, and the range-list reader's accepted and refused items.
#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "text.h"

namespace dbcom {
namespace {

TEST(Text, SmartbufGrowsInItsSteps)
{
    // Capacity starts at 64 and moves in powers of two. 200 characters plus a NUL do not fit 128,
    // so the buffer ends at 256.
    Smartbuf b;
    EXPECT_EQ(b.capacity(), 64u);
    b.append("%s", std::string(200, 'x').c_str());
    EXPECT_EQ(b.capacity(), 256u);
    EXPECT_EQ(b.size(), 200u);

    Smartbuf c;
    for (int i = 0; i < 63; ++i)
        c.append_char('a');
    EXPECT_EQ(c.capacity(), 128u);  // room for the character and a NUL
    // The prepend goes in front of the 63 'a's, and the three 'z's go after them. That gives 2 +
    // 63 + 3 = 68 bytes.
    c.prepend("%d-", 7);
    c.append_bytes(std::string(3, 'z'));
    EXPECT_EQ(c.view(), "7-" + std::string(63, 'a') + "zzz");
    // Prepending c's 68 bytes to b's 200 gives 268, so the released string begins with c's "7-a".
    // Releasing an untouched buffer yields an empty string.
    b.prepend(c);
    EXPECT_EQ(b.size(), 268u);
    EXPECT_EQ(std::move(b).release().substr(0, 3), "7-a");
    EXPECT_EQ(std::move(Smartbuf()).release(), "");
}

TEST(Text, SplitJoinLower)
{
    // Empty fields are kept, including one after a trailing separator. An empty input gives one
    // empty field rather than none.
    EXPECT_EQ(str_split(',', "a,,b,"), (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_EQ(str_split(',', ""), (std::vector<std::string>{""}));
    EXPECT_EQ(str_join(':', {"a", "", "b"}), "a::b");
    // A NUL separator is expected to end the joined result after the first item.
    EXPECT_EQ(str_join('\0', {"a", "b"}), "a");
    EXPECT_EQ(str_join(':', {}), "");
    EXPECT_EQ(str_lower("AbC1"), "abc1");
}

TEST(Text, FirstLineContainingInAnyCase)
{
    // Matching is case-insensitive, and the returned line excludes its newline. The last line
    // counts even though no newline ends it.
    const std::string_view text = "a:wlan0:APMODE 5\n\nx:wlan0:apMode 3\nlast:Wlan0:ApMode 1";
    struct Case {
        std::string_view text, part;
        std::optional<std::string_view> line;
    } cases[] = {
        {text, "wlan0:apMode", "a:wlan0:APMODE 5"},
        {text, "X:WLAN0", "x:wlan0:apMode 3"},
        {text, "LAST:", "last:Wlan0:ApMode 1"},  // a last line without its newline
        {text, ":apmode 3", "x:wlan0:apMode 3"},
        {"w\nWx\nwLAN0 z", "wlan0", "wLAN0 z"},
        {text, "", "a:wlan0:APMODE 5"},          // the first line that is not empty
        {"\n\nb\n", "", "b"},
        {text, "5\n", std::nullopt},  // no line holds a line end
        {text, "apmode 4", std::nullopt},
        {"", "a", std::nullopt},
        {"\xc9t\xc9 A\n", "\xe9t\xe9 a", std::nullopt},  // only A to Z have another case
    };
    // An empty part matches the first non-empty line. A part holding a newline never matches.
    // Bytes outside A to Z are compared exactly, so the non-ASCII pair in the last case does not
    // fold.
    for (const Case& c : cases)
        EXPECT_EQ(first_line_containing(c.text, c.part), c.line) << c.text << " / " << c.part;
}

TEST(Text, RangeList)
{
    struct Item {
        long low, high;
    };
    struct Case {
        const char* text;
        std::vector<Item> items;  // a final {-1, -1} marks a refusal
    };
    const Case cases[] = {
        {"1,3-5, 7", {{1, 1}, {3, 5}, {7, 7}}},
        {" 2 - 4 ", {{2, 4}}},
        {"1,x", {{1, 1}, {-1, -1}}},
        {"3-", {{-1, -1}}},
        {"-3", {{-1, -1}}},
        {"99999999999999999999", {{-1, -1}}},
        {"1 2", {{-1, -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<Item> got;
        std::optional<std::size_t> pos = 0;
        // parse_range is fed the offset it last returned until it returns none. For "1,3-5, 7"
        // that yields {1,1}, then {3,5}, then {7,7}. For "1,x" the 1 is accepted before x ends the
        // walk with the -1 pair.
        while (pos) {
            RangeItem r = parse_range(c.text, *pos);
            got.push_back({r.low, r.high});
            pos = r.next;
        }
        ASSERT_EQ(got.size(), c.items.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].low, c.items[i].low);
            EXPECT_EQ(got[i].high, c.items[i].high);
        }
    }
}

}  // namespace
}  // namespace dbcom

// Decoding at the edges of well-formed UTF-8, and cutting text to a byte
// limit without splitting a character.
TEST(Text, Utf8)
{
    struct Case {
        std::string text;
        char32_t code;
        std::size_t length;
        const char* why;
    } cases[] = {
        {"a", U'a', 1, "ASCII"},
        {"\xc3\xa9", U'\u00e9', 2, "two bytes"},
        {"\xe6\x97\xa5", U'\u65e5', 3, "three bytes"},
        {"\xf0\x9f\x98\x80", U'\U0001f600', 4, "four bytes"},
        {"\xf4\x8f\xbf\xbf", U'\U0010ffff', 4, "the last code point"},
        {"\xf4\x90\x80\x80", 0, 0, "past U+10FFFF"},
        {"\xc1\xbf", 0, 0, "overlong two bytes"},
        {"\xe0\x9f\xbf", 0, 0, "overlong three bytes"},
        {"\xed\xa0\x80", 0, 0, "surrogate"},
        {"\xe6\x97", 0, 0, "cut short"},
        {"\xe6" "a\xa5", 0, 0, "continuation missing"},
        {"\xa5", 0, 0, "stray continuation"},
        {"\xff", 0, 0, "never in UTF-8"},
    };
    // A length of 0 marks a refusal. The decoded code point is only compared when the sequence was
    // accepted, because a refused one carries no meaningful code.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const dbcom::Utf8Char u = dbcom::utf8_char(c.text, 0);
        EXPECT_EQ(u.length, c.length);
        if (c.length) {
            EXPECT_EQ(u.code, c.code);
        }
    }
    EXPECT_TRUE(dbcom::utf8_printable("Caf\xc3\xa9 \xe6\x97\xa5"));
    // A tab and a C1 control character each make the text unprintable. Accented and CJK letters
    // pass.
    EXPECT_FALSE(dbcom::utf8_printable("tab\there"));
    EXPECT_FALSE(dbcom::utf8_printable("c1 \xc2\x85"));

    const std::string mixed = "ab\xe6\x97\xa5\xc3\xa9";  // 2 + 3 + 2 bytes
    // The three-byte character starts at offset 2 and needs a limit of 5. A limit of 4 therefore
    // keeps only "ab", and 5 and 6 keep it but not the two-byte character, which needs 7.
    EXPECT_EQ(dbcom::utf8_prefix(mixed, 4), "ab");
    EXPECT_EQ(dbcom::utf8_prefix(mixed, 5), "ab\xe6\x97\xa5");
    EXPECT_EQ(dbcom::utf8_prefix(mixed, 6), "ab\xe6\x97\xa5");
    EXPECT_EQ(dbcom::utf8_prefix(mixed, 99), mixed);
    // Bytes that begin no valid sequence are counted one at a time, so a limit of 3 keeps "a" and
    // both stray bytes.
    EXPECT_EQ(dbcom::utf8_prefix("a\xff\xff" "b", 3), "a\xff\xff");  // stray bytes stand alone
}

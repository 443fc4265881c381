// Completion matching and the column listing, on their own.
#include <gtest/gtest.h>

#include <algorithm>

#include "complete.h"

namespace {

using namespace lineedit;

std::vector<std::string> tree(const std::string& dir)
{
    if (dir == ".")
        return {"show", "shutdown", "save", ".tree", "config"};
    if (dir == "config/ip")
        return {"address", "gateway"};
    return {};
}

TEST(Complete, MatchesAndInsertions)
{
    struct Case {
        const char* word;
        std::optional<std::string> insert;
        bool unique;
    } cases[] = {
        {"sh", "", false},          // show, shutdown: nothing shared beyond "sh"
        {"sa", "ve ", true},
        {"s", "", false},
        {"co", "nfig ", true},
        {"config ip a", "ddress ", true},
        {"config  ip   g", "ateway ", true},  // repeated blanks
        {" config ip g", "ateway ", true},    // a leading blank is not the file system root
        {"config/ip/g", "ateway ", true},
        {"q", std::nullopt, false},
        {"config .. /", std::nullopt, false},
        {"/etc/pass", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        auto got = rl_complete(c.word, tree);
        if (!c.insert || c.insert->empty()) {
            EXPECT_FALSE(got);
            continue;
        }
        ASSERT_TRUE(got);
        EXPECT_EQ(got->insert, *c.insert);
        EXPECT_EQ(got->unique, c.unique);
    }
}

TEST(Complete, SharedPrefixOfSeveral)
{
    auto list = [](const std::string&) { return std::vector<std::string>{"security-profile", "security-mode", "sec"}; };
    auto got = rl_complete("se", list);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->insert, "c");
    EXPECT_FALSE(got->unique);
    EXPECT_EQ(rl_list_possib("sec", list), (std::vector<std::string>{"sec", "security-mode", "security-profile"}));
}

TEST(Complete, WordBoundaries)
{
    EXPECT_EQ(word_start("config interface wl", 19), 0u);
    EXPECT_EQ(word_start("echo $(con", 10), 7u);
    EXPECT_EQ(word_start("a|b", 3), 2u);
    EXPECT_EQ(word_end("config interface wl", 8), 16u);
    EXPECT_EQ(word_end("ab;cd", 0), 2u);
}

TEST(Complete, Columns)
{
    EXPECT_EQ(columns({"a", "bb", "ccc"}), "\r\na     bb    ccc\r\n");
    // Names run down the columns: rows = count / columns + 1.
    std::vector<std::string> many;
    for (int i = 0; i < 12; ++i)
        many.push_back(std::string(20, static_cast<char>('a' + i)));
    const std::string out = columns(many);  // 23 wide: 3 columns, 5 rows
    EXPECT_EQ(out.substr(0, 2 + 23 * 2 + 20), "\r\n" + many[0] + "   " + many[5] + "   " + many[10]);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 6);
    // A name wider than the screen still gets a column of its own.
    EXPECT_EQ(columns({std::string(100, 'x'), "y"}), "\r\n" + std::string(100, 'x') + "\r\ny\r\n\r\n");
}

}  // namespace

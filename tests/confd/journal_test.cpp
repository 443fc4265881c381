// The journal of saves: records cut or damaged end it, the changes of a save
// add up to the saved text, and a start over it takes the right text.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "journal.h"

namespace {

using confd::apply_delta;
using confd::config_delta;
using confd::journal_payloads;
using confd::journal_record;
using confd::recovered_config;

TEST(Journal, ARecordCutOrDamagedEndsTheJournalThere)
{
    const std::string whole = journal_record("a 1\n") + journal_record("b 2\n");
    // Two records read back as their payloads in the order written, and a record with an empty
    // payload still counts as one.
    EXPECT_EQ(journal_payloads(whole), (std::vector<std::string>{"a 1\n", "b 2\n"}));
    EXPECT_EQ(journal_payloads(journal_record("")), (std::vector<std::string>{""}));

    const std::string third = journal_record("c 3\n");
    // Every prefix of a third record, from none of its bytes up to all but its last, leaves just
    // the first two payloads.
    for (std::size_t cut = 0; cut < third.size(); ++cut)
        EXPECT_EQ(journal_payloads(whole + third.substr(0, cut)).size(), 2u) << cut;
    for (std::size_t at = 0; at < third.size(); ++at) {
        std::string damaged = whole + third + journal_record("d 4\n");
        // Flipping bit 0x20 of any one byte of the third record ends the journal before it, so the
        // intact fourth record after it is lost too.
        damaged[whole.size() + at] ^= 0x20;
        EXPECT_EQ(journal_payloads(damaged).size(), 2u) << at;
    }
    EXPECT_TRUE(journal_payloads(std::string(64, '\0')).empty());  // room never written
}

// Configuration texts in file form over a few names, some values escaped.
std::string random_config(std::mt19937& rng)
{
    // Names go out in ascending order, the file form that config_delta accepts; values include
    // backslash escapes.
    static const char* names[] = {"a", "b:c", "b:d", "e", "f:1", "f:2", "g"};
    static const char* values[] = {"", "1", "x\\ y", "long\\:value", "2"};
    std::string text;
    for (const char* n : names)
        if (rng() % 3 != 0)
            text += std::string(n) + ' ' + values[rng() % std::size(values)] + '\n';
    return text;
}

TEST(Journal, TheChangesOfASaveAddUpToTheSavedText)
{
    // A fixed seed makes the 2000 random pairs the same on each run, so a failure repeats.
    std::mt19937 rng(7);
    for (int i = 0; i < 2000; ++i) {
        const std::string before = random_config(rng), after = random_config(rng);
        const auto delta = config_delta(before, after);
        ASSERT_TRUE(delta);
        EXPECT_EQ(apply_delta(before, *delta), after) << before << "->" << after;
        if (before == after) {
            EXPECT_EQ(*delta, "");
        }
    }
    EXPECT_FALSE(config_delta("b 1\na 1\n", "a 1\n"));  // not in file form
}

TEST(Journal, AStartTakesTheJournalsTextOnlyWhereVarConfigLagsOrIsTorn)
{
    const std::string s0 = "a 1\nb 1\n", s1 = "a 2\nb 1\n", s2 = "a 2\nb 3\n";
    // The first record holds a whole text and each later one a delta from the one before, so
    // replaying all three gives s2.
    const std::vector<std::string> records = {s0, *config_delta(s0, s1), *config_delta(s1, s2)};
    struct Case {
        const char* what;
        std::optional<std::string> file;
        std::optional<std::string> taken;
    };
    // The journal's text is taken when the file lags, is missing, empty or zeroed; a file that
    // matches the last save, or matches no save at all, is left as it is.
    const Case cases[] = {
        {"holds the last save", s2, std::nullopt},
        {"lags one save", s1, s2},
        {"lags two saves", s0, s2},
        {"missing", std::nullopt, s2},
        {"empty", "", s2},
        {"zeros", std::string(8, '\0'), s2},
        {"put there from outside", "a 9\nb 9\n", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(recovered_config(records, c.file), c.taken) << c.what;
    EXPECT_EQ(recovered_config({}, s0), std::nullopt);
}

}  // namespace

// The pure formatting of the system displays: the lease time and the MAC
// address texts.
#include <gtest/gtest.h>

#include "show/system_show.h"

namespace {

// Checks the two pure text helpers of the system displays. lease_text splits stored seconds into
// days, hours and whole minutes, dropping leftover seconds: 90000 is 1 day, 1 hour and 0 minutes,
// and 3599 gives 59 minutes. Empty or non-numeric input shows "0 0 0". mac_with_colons swaps
// dashes for colons and upper-cases only when asked.
TEST(LeaseText, DaysHoursMinutes)
{
    struct Case {
        const char* stored;
        const char* shown;
        const char* why;
    };
    const Case cases[] = {
        {"90000", "1 1 0", "a day and an hour"},
        {"1800", "0 0 30", "under an hour: minutes only"},
        {"86400", "1 0 0", "exactly a day"},
        {"3599", "0 0 59", "just under an hour, minutes rounded down"},
        {"3600", "0 1 0", "the hour boundary"},
        {"86399", "0 23 59", "just under a day: no days"},
        {"8639940", "99 23 59", "the longest lease"},
        {"120", "0 0 2", "the shortest lease"},
        {"", "0 0 0", "no value"},
        {"12a", "0 0 0", "not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(commands::lease_text(c.stored), c.shown);
    }
}

TEST(MacWithColons, SeparatorsAndCapitals)
{
    EXPECT_EQ(commands::mac_with_colons("00-1a-2b-aa-bb-cc", true), "00:1A:2B:AA:BB:CC");
    EXPECT_EQ(commands::mac_with_colons("02-4c-58-12-34-57", false), "02:4c:58:12:34:57");
    // Short input is converted as it stands, without padding or rejection.
    EXPECT_EQ(commands::mac_with_colons("00-1", false), "00:1");
    EXPECT_EQ(commands::mac_with_colons("", true), "");
}

}  // namespace

// Pure checks of the radio and identity commands: AP names, dotted addresses
// and their class, group MAC addresses, the channel-list choice and
// matching, the MCS column, and the country and time-zone listings.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "../support/captured.h"
#include "config/conventions.h"
#include "config/identity.h"
#include "config/radio.h"
#include "config/tables.h"

using namespace commands;

namespace {

using lxtest::captured;

}  // namespace

// The validator takes the name and its byte length and returns 0 for an accepted name. By the
// table, a leading hyphen, a hyphen between digits and a single letter are accepted. A name of
// digits only, a trailing hyphen, a blank, an underscore, a dot, an empty name and a name with two
// non-ASCII bytes are refused.
TEST(ApName, Acceptance)
{
    struct Case {
        const char* name;
        bool ok;
    } cases[] = {
        {"AP-1", true},  {"-ap", true},     {"a", true},      {"Lumbrix2", true}, {"1234", false},
        {"ap-", false},  {"my ap", false},  {"ap_1", false},  {"", false},        {"ap.1", false},
        {"0-1", true},   {"caf\xc3\xa9", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The length passed is the byte count from string_view. The empty case therefore checks a
        // length of 0, and the last case passes 5 bytes.
        EXPECT_EQ(isValidApName(c.name, std::string_view(c.name).size()) == 0, c.ok);
    }
}

// address_fields_ok prints nothing and returns true for a well-formed address. Otherwise it prints
// one of the two refusal texts followed by a newline and returns false.
TEST(Address, DottedForm)
{
    // Each refusal as the family words it.
    const AddressRefusals refusals{"four", "field"};
    struct Case {
        const char* text;
        const char* printed;
    } cases[] = {
        {"192.168.0.1", ""},      {"0.0.0.0", ""},          {"255.255.255.255", ""}, {"1.2.3", "four\n"},
        {"1.2.3.4.5", "four\n"},  {"", "four\n"},           {"1.2.3.256", "field\n"}, {"1..3.4", "field\n"},
        {"1.2.3.-4", "field\n"},  {"a.b.c.d", "field\n"},
        {"1.2.3.4294967297", "field\n"},  // wraps to 1 in 32 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        bool ok = false;
        // captured returns the text printed while the lambda ran, so this one line checks the
        // message and also sets ok.
        EXPECT_EQ(captured([&] { ok = address_fields_ok(c.text, refusals); }), c.printed);
        // Success must go with silence: the result is true exactly when the expected output is
        // empty.
        EXPECT_EQ(ok, std::string_view(c.printed).empty());
    }
}

// checkIpClass returns 1 and prints nothing for an accepted address. Otherwise it returns 0 and
// prints a reason. A last field of 0 or 255, and the all-zero and all-ones addresses, get the
// reserved text. A first field of 224 or 239 gets the multicast text, 127 gets the loopback text,
// and 240 or 250 gets "invalid ip-address". First fields 126 and 128, either side of 127, pass.
TEST(Address, ClassCheck)
{
    const std::string reserved =
        "error: This IP Address is not allowed, since IP address in format x.x.x.0\n and x.x.x.255 "
        "belongs to Reserved IP Address category.\n";
    struct Case {
        const char* address;
        int ok;
        std::string out;
    } cases[] = {
        {"10.0.0.5", 1, ""},
        {"126.1.1.1", 1, ""},
        {"128.0.0.1", 1, ""},
        {"223.255.255.254", 1, ""},
        {"192.168.0.0", 0, reserved},
        {"10.0.0.255", 0, reserved},
        {"255.255.255.255", 0, reserved},
        {"0.0.0.0", 0, reserved},
        {"224.1.1.1", 0, "error: Multicast Address not allowed \n"},
        {"239.1.1.1", 0, "error: Multicast Address not allowed \n"},
        {"127.0.0.2", 0, "error: Loopback Address not allowed \n"},
        {"250.1.1.1", 0, "invalid ip-address\n"},
        {"240.0.0.1", 0, "invalid ip-address\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // got starts at -1, which no case expects, so a call that never assigns it fails.
        int got = -1;
        EXPECT_EQ(captured([&] { got = checkIpClass(c.address); }), c.out);
        EXPECT_EQ(got, c.ok);
    }
}

// The group bit is the low bit of the first octet: 01, ff and 03 have it set and FE does not. Only
// the first octet matters, so "03" alone counts as multicast. An empty text or a non-hex first
// octet gives 0.
TEST(Mac, GroupBit)
{
    struct Case {
        const char* mac;
        int multicast;
    } cases[] = {
        {"01:00:5e:00:00:01", 1}, {"00:11:22:33:44:55", 0}, {"ff:ff:ff:ff:ff:ff", 1},
        {"FE:00:00:00:00:00", 0}, {"03", 1},                {"", 0},
        {"zz:00:00:00:00:00", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mac);
        EXPECT_EQ(is_multicast_mac(c.mac), c.multicast);
    }
}

// channel_list_key maps a mode code and a width code to a store key and a choice. Modes 0 and 1
// take their 20 MHz list whatever the width. In mode 2, width 0 gives the 20 MHz list, and widths
// 1 and 2 give the 40 MHz list marked list_if_40MHz. Mode 3, or an empty width, gives none and an
// empty key.
TEST(Channels, ListForModeAndWidth)
{
    struct Case {
        const char* mode;
        const char* width;
        ListChoice choice;
        std::string_view key;
    } cases[] = {
        {"0", "1", ListChoice::list, "system:monitor:channel20MHz:11b"},
        {"1", "2", ListChoice::list, "system:monitor:channel20MHz:11bg"},
        {"2", "0", ListChoice::list, "system:monitor:channel20MHz:11ng"},
        {"2", "1", ListChoice::list_if_40MHz, "system:monitor:channel40MHz:11ng"},
        {"2", "2", ListChoice::list_if_40MHz, "system:monitor:channel40MHz:11ng"},
        {"3", "0", ListChoice::none, ""},
        {"2", "", ListChoice::none, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + "/" + c.width);
        const ChannelListKey k = channel_list_key(c.mode, c.width);
        EXPECT_EQ(k.choice, c.choice);
        EXPECT_EQ(k.key, c.key);
    }
}

// Entries are separated by semicolons, and each is a channel and a frequency joined by a slash,
// after a leading Auto. match_channel compares the typed text with the part before each slash,
// character by character. It maps the lower-case word auto to code 0.
TEST(Channels, MatchAsTypedText)
{
    const std::string list = "Auto;1/2412;6/2437;11/2462;13/2472";
    struct Case {
        const char* arg;
        std::optional<std::string> code;
        const char* why;
    } cases[] = {
        {"6", "6", "in the list"},
        {"13", "13", "last entry"},
        {"auto", "0", "Auto stands for channel 0"},
        {"06", std::nullopt, "text comparison: 06 is not 6"},
        {"14", std::nullopt, "not in this country's list"},
        {"0", std::nullopt, "0 typed as a number never matches"},
        {"Auto", std::nullopt, "the word is auto"},
        {"2412", std::nullopt, "the part after / is not a channel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(match_channel(list, c.arg), c.code);
    }
    // channel_in_list takes a code, not a typed word. Code 0 is found because the list holds Auto,
    // although typing 0 does not match.
    EXPECT_TRUE(channel_in_list(list, "0"));
    EXPECT_TRUE(channel_in_list(list, "11"));
    EXPECT_FALSE(channel_in_list(list, "1 "));
    EXPECT_FALSE(channel_in_list(list, "3"));
    // Entries are compared whole: 1 is a prefix of 11 but is not found, and a trailing blank is
    // not trimmed.
    EXPECT_FALSE(channel_in_list("Auto;11/2462", "1"));
}

// The cases fit a column of 2 for width 1 or 2, plus 1 for a guard interval of 800. For example,
// ("2","800") gives 2 + 1 = 3. A guard interval of 400, or width 3, gives -1.
TEST(Mcs, ColumnForWidthAndGuardInterval)
{
    EXPECT_EQ(mcs_column("0", "0"), 0);
    EXPECT_EQ(mcs_column("0", "800"), 1);
    EXPECT_EQ(mcs_column("1", "0"), 2);
    EXPECT_EQ(mcs_column("2", "800"), 3);
    EXPECT_EQ(mcs_column("0", "400"), -1);
    EXPECT_EQ(mcs_column("3", "0"), -1);
}

TEST(Tables, CountryListing)
{
    const std::string listing = country_listing();
    std::istringstream lines(listing);
    std::string first, second;
    std::getline(lines, first);
    std::getline(lines, second);
    // The first line holds a single entry. Every later line holds up to three entries, joined by
    // tabs.
    EXPECT_EQ(first, "albania,8");
    // Two tabs follow a name shorter than 12 characters, so the columns line up.
    EXPECT_EQ(second, "algeria,12\t\targentina,32\t\tarmenia,51");
    // A name of 12 characters or more is followed by one tab only.
    EXPECT_NE(listing.find("czechrepublic,203\tdenmark,208"), std::string::npos);
    EXPECT_EQ(listing.back(), '\n');
    std::size_t commas = 0;
    for (char c : listing)
        commas += c == ',';
    // Each entry holds exactly one comma, so the comma count is the number of entries printed, and
    // it must equal the table size.
    EXPECT_EQ(commas, kCountryCount);
}

// find_country compares names exactly, including case. The table's own spelling puertoRico is
// found, but puertorico and Germany are not.
TEST(Tables, LookupsAreExact)
{
    ASSERT_TRUE(find_country("germany"));
    EXPECT_EQ(find_country("germany")->code, "276");
    EXPECT_EQ(find_country("restofworld")->code, "5100");
    EXPECT_TRUE(find_country("puertoRico"));
    EXPECT_FALSE(find_country("Germany"));
    EXPECT_FALSE(find_country("puertorico"));
    std::set<std::string_view> codes;
    for (const Country& c : country_list)
        codes.insert(c.code);
    // No two countries share a code: the set of codes is as large as the country count.
    EXPECT_EQ(codes.size(), kCountryCount);
}

TEST(Tables, TimeZonesHoldTheirOwnIndex)
{
    std::set<std::string_view> names;
    for (std::size_t i = 0; i < time_zone.size(); ++i) {
        // Each entry's value is its own index written in decimal, so value "i" always names entry
        // i.
        EXPECT_EQ(time_zone[i].value, std::to_string(i));
        EXPECT_LE(time_zone[i].name.size(), 67u);
        names.insert(time_zone[i].name);
    }
    // Names are unique, since the set of names has one member per time zone.
    EXPECT_EQ(names.size(), kTimeZoneCount);
    const std::string listing = timezone_listing();
    EXPECT_EQ(listing.substr(0, 28), "afghanistan\nalbania\nalgeria\n");
    // One name per line, ending with an empty line. The last 11 characters are therefore a
    // newline, zimbabwe (8), its newline and one more newline.
    EXPECT_EQ(listing.substr(listing.size() - 11), "\nzimbabwe\n\n");
}

// The pure parts of the profile and bridge commands: which record a command
// addresses, and the MAC address checks and forms.
#include <gtest/gtest.h>

#include "config/bridge.h"
#include "config/security.h"

using namespace commands;

// profile_of maps security-profile 1 to 8 onto vap0 to vap7, and station-profile 1 onto sta0 with
// station set. Profile 0 or 9, station-profile 2 and bridge lines give none. key joins the record
// and the setting name with a colon.
TEST(Addressing, ProfileFromTokens)
{
    struct Case {
        const char* cmd;
        bool found;
        const char* record;
        bool station;
    } cases[] = {
        {"config interface wlan 2.4GHz security-profile 1 keyno 2", true,
         "system:vapSettings:vapSettingTable:wlan0:vap0", false},
        {"config interface wlan 2.4GHz security-profile 8 name x y", true,
         "system:vapSettings:vapSettingTable:wlan0:vap7", false},
        {"config interface wlan 2.4GHz station-profile 1 ssid a", true, "system:staSettings:staSettingTable:wlan0:sta0",
         true},
        {"config interface wlan 2.4GHz security-profile 9 keyno 2", false, "", false},
        {"config interface wlan 2.4GHz security-profile 0 keyno 2", false, "", false},
        {"config interface wlan 2.4GHz station-profile 2 ssid a", false, "", false},
        {"config interface wlan 2.4GHz wireless-bridge security-profile 1 name", false, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cmd);
        auto p = profile_of(c.cmd);
        ASSERT_EQ(p.has_value(), c.found);
        if (!p)
            continue;
        EXPECT_EQ(p->record, c.record);
        EXPECT_EQ(p->station, c.station);
        EXPECT_EQ(p->key("wepKey1"), std::string(c.record) + ":wepKey1");
    }
    // Bridge profile 4 addresses wds3, and bridge profile 5 gives none.
    EXPECT_EQ(bridge_record_of("config interface wlan 2.4GHz wireless-bridge security-profile 4 name x"),
              "system:wdsSettings:wdsSettingTable:wlan0:wds3");
    EXPECT_FALSE(bridge_record_of("config interface wlan 2.4GHz wireless-bridge security-profile 5 name x"));
    // command_path keeps the first seven words, which here end at name, dropping the argument and
    // its double space.
    EXPECT_EQ(command_path("config interface wlan 2.4GHz security-profile 1 name a  b", 7),
              "config interface wlan 2.4GHz security-profile 1 name");
}

// mac_fields_ok wants six two-digit hex fields in either case, separated only by colons.
TEST(MacText, ChecksAndForms)
{
    struct Case {
        const char* mac;
        bool fields_ok;
    } fields[] = {
        {"aa:bb:cc:dd:ee:0f", true},  {"AA:BB:CC:DD:EE:0F", true},  {"aa:bb:cc:dd:ee", false},
        {"aa:bb:cc:dd:ee:0g", false}, {"aaa:b:cc:dd:ee:0f", false}, {"aa:bb:cc:dd:ee:0f:", false},
        {"aa;bb:cc:dd:ee:0f", false},
    };
    for (const Case& c : fields)
        EXPECT_EQ(mac_fields_ok(c.mac), c.fields_ok) << c.mac;

    // dashed_mac swaps colons for dashes and, when the flag is true, upper-cases the digits.
    EXPECT_EQ(dashed_mac("aa:Bb:cc:dd:ee:0f", false), "aa-Bb-cc-dd-ee-0f");
    EXPECT_EQ(dashed_mac("aa:Bb:cc:dd:ee:0f", true), "AA-BB-CC-DD-EE-0F");

    // same_mac_text compares a stored dashed value with typed colon text, ignoring case.
    EXPECT_TRUE(same_mac_text("02-4C-58-0A-0B-0D", "02:4c:58:0a:0b:0d"));
    EXPECT_FALSE(same_mac_text("02-4C-58-0A-0B-0D", "02-4c-58-0a-0b-0d")) << "typed separators are colons";
    EXPECT_FALSE(same_mac_text("02-4C-58-0A-0B-0D", "02:4c:58:0a:0b:0e"));
    EXPECT_FALSE(same_mac_text("02-4C", "02:4c:58:0a:0b:0d")) << "a short stored value names nothing";

    // is_mac_of holds when all twelve digits equal the given one in either case, with colon
    // separators.
    EXPECT_TRUE(is_mac_of("00:00:00:00:00:00", '0'));
    EXPECT_TRUE(is_mac_of("FF:ff:fF:Ff:ff:FF", 'f'));
    EXPECT_FALSE(is_mac_of("ff-ff-ff-ff-ff-ff", 'f'));
    EXPECT_FALSE(is_mac_of("00:00:00:00:00:01", '0'));
}

// An empty view means the address is accepted. Zeros are refused as broadcast only when
// zero_is_broadcast is set, while all f's are refused under both checks.
TEST(MacText, RefusalsInTheirOrder)
{
    const MacChecks remote{.wrong_count = "count", .zero_is_broadcast = true};
    const MacChecks clone{.wrong_count = "count", .zero_is_broadcast = false};
    const std::string_view broadcast = "error:Broadcast MAC address are not allowed,enter valid mac address";
    const std::string_view bad = "error:enter valid mac address";
    const std::string_view multicast = "error:multicast mac address not allowed";
    struct Case {
        const char* mac;
        const MacChecks& checks;
        std::string_view refusal;
        const char* why;
    } cases[] = {
        {"aa:bb:cc:dd:ee:0f", remote, "", "a unicast address passes"},
        {"00:00:00:00:00:00", remote, broadcast, "zeros are broadcast for a bridge"},
        {"00:00:00:00:00:00", clone, "", "zeros pass for the clone address"},
        {"Ff:fF:ff:ff:ff:FF", clone, broadcast, "broadcast in any case"},
        {"aa-bb-cc-dd-ee-0f", remote, "count", "field count comes first"},
        {"ff:ff:ff:ff:ff:f;", remote, "count", "a ';' counts as a separator"},
        {"ff:ff:ff:ff:ff:fg", remote, bad, "broadcast needs every digit"},
        {"01:00:5e:00:00:01", clone, multicast, "group bit set"},
        {"0g:00:5e:00:00:01", clone, bad, "fields come before the group bit"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mac_refusal(c.mac, c.checks), c.refusal) << c.why;
}

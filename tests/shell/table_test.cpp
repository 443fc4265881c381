// Invariants of the command tables and the exact texts that depart from the
// usage pattern.
#include <gtest/gtest.h>

#include <set>

#include "command_table.h"

using namespace shell;

// Pins down the command tables and the lookups built on them. Every TestList entry has a unique
// name and a handler. List holds menus as triples: enter, " ." and " end", sharing one suffix,
// with a directory derived from the menu path. search_directory finds menu records and
// find_command finds command records, whose usage texts are compared character for character. help
// frames a usage on stdout, and line_command with carries_secret decides which typed lines hold a
// secret.
TEST(Tables, NamesAreUniqueAndNoneLeadsAnother)
{
    std::set<std::string> names;
    for (const auto& c : TestList()) {
        EXPECT_TRUE(names.insert(c.name).second) << "duplicate " << c.name;
        EXPECT_NE(c.handler, nullptr) << c.name;
    }
    // Stepping by 3 collects only the enter record of each triple, whose menupath is the menu's
    // own path.
    std::set<std::string> all = names;
    for (std::size_t i = 0; i < List().size(); i += 3)
        all.insert(List()[i].menupath);
    // A name may not be a whole-word prefix of another name or menu path. If "config radius" were
    // a command, it would lead "config radius accounting-server-primary", because the character
    // after its length is a blank.
    for (const auto& c : TestList())
        for (const auto& other : all)
            EXPECT_FALSE(other.size() > c.name.size() && other.compare(0, c.name.size(), c.name) == 0 &&
                         other[c.name.size()] == ' ')
                << c.name << " leads " << other;
}

TEST(Tables, MenusComeInTriples)
{
    const auto& list = List();
    // Stopping here keeps the i + 1 and i + 2 reads in range for every triple.
    ASSERT_EQ(list.size() % 3, 0u);
    for (std::size_t i = 0; i < list.size(); i += 3) {
        const auto& enter = list[i];
        SCOPED_TRACE(enter.command);
        EXPECT_EQ(list[i + 1].command, enter.command + " .");
        EXPECT_EQ(list[i + 1].suffix, enter.suffix);
        EXPECT_EQ(list[i + 2].command, enter.command + " end");
        // The expected directory is the menu path with each blank turned into '/', so "config
        // interface wlan" becomes "config/interface/wlan".
        std::string dir = enter.menupath;
        for (char& c : dir)
            if (c == ' ')
                c = '/';
        EXPECT_EQ(enter.directory, dir);
        // Every menu's parent is the top menu or another menu.
        const auto& parent = list[i + 2].menupath;
        EXPECT_TRUE(parent.empty() || search_directory(parent)) << parent;
    }
}

TEST(Tables, MenuLookups)
{
    // The " ." record belongs inside the menu, so it carries that menu's directory and prompt
    // suffix.
    auto rec = search_directory("config .");
    ASSERT_TRUE(rec);
    EXPECT_EQ(List()[*rec].directory, "config");
    EXPECT_EQ(List()[*rec].suffix, "(conf)#");
    // Leaving config returns to the top, whose prompt suffix is plain "#".
    rec = search_directory("config end");
    ASSERT_TRUE(rec);
    EXPECT_EQ(List()[*rec].menupath, "");
    EXPECT_EQ(List()[*rec].suffix, "#");
    // A word prefix of a deeper menu is not itself a menu record here.
    EXPECT_FALSE(search_directory("config interface"));
    // An end record carries the prompt suffix of the menu it returns to, here the wireless bridge
    // menu rather than the security profile.
    rec = search_directory("config interface wlan 2.4GHz wireless-bridge security-profile 3 end");
    ASSERT_TRUE(rec);
    EXPECT_EQ(List()[*rec].suffix, "(conf-if-wlan2.4-br)#");
    // The enter record of a numbered profile has the profile number in its suffix, so profile 8
    // shows "security8".
    EXPECT_EQ(List()[*search_directory("config interface wlan 2.4GHz security-profile 8")].suffix,
              "(conf-if-wlan2.4-security8)#");
}

TEST(Tables, UsageQuirks)
{
    const std::string sp = "config interface wlan 2.4GHz security-profile ";
    // Blank runs, missing blanks, trailing blanks, the truncated word and the option order are all
    // expected exactly. Any edit to a usage text in the table breaks this test. An empty usage, as
    // for rebootAP, is a valid record.
    struct { std::string name; std::string usage; } cases[] = {
        {"password", "Usage:password [password_string]"},
        {"rebootAP", ""},
        {"config interface wlan 2.4GHz client-isolation", "Usage:config interface wlan 2.4GHz client-isolation [disable|enable]"},
        {"config interface wlan 2.4GHz client-isolation-2",
         "Usage:config interface wlan 2.4GHz client-isolation [disable|unicast|multicast|enable]"},
        {sp + "2 key4", "Usage:config interface wlan 2.4GHz security-profile 2  key4 [keystring]"},
        {sp + "3 key4", "Usage:" + sp + "3 key4 [keystring]"},
        {sp + "5 wep-pass-phrase", "Usage:" + sp + "5 wep-pass-phrase[passstring]"},
        {sp + "4 dynamic-vlan", "Usage:" + sp + "4 dynamic-vlan [ disable | optional | required ] "},
        {sp + "5 dynamic-vlan", "Usage:" + sp + "5 dynamic-vlan [ disable | optional | required ]"},
        {sp + "1 authentication",
         "Usage:config interface wlan 2.4GHz security-profile 1  authentication [open | wep | wpa | 802dot1x | "
         "wpa2 | wpaORwpa2 | wpapsk | wpa2psk | wpapskORwpa2psk]"},
        {sp + "2 authentication", "Usage:" + sp + "2 authentication [open | wep | wpa | 802dot1x | wpa2 | "
                                  "wpaORwpa2 | wpapsk | wpa2psk | wpapskORwpa2psk ]"},
        {sp + "1 security-separation", "Usage:" + sp + "1 security-separation [enable|disable]"},
        {sp + "7 security-separation", "Usage:" + sp + "7 security-separation [disable|enable]"},
        {sp + "7 security-separation-2", "Usage:" + sp + "7 security-separation [disable|unicast|multicast|enable]"},
        {"config interface wlan 2.4GHz wireless-bridge security-profile 4 remote-mac",
         "Usage:config interface wlan 2.4GHz wireless-bridge security-profile 4 remote-mac [mac-address]"},
        {"config radius accounting-server-primary", "Usage:config radius accounting-server-primar [ipaddress] "},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CmdElements* rec = find_command(c.name);
        // The assertion ends the test before a null record would be dereferenced.
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(rec->usage(), c.usage);
    }
    // Only some commands have a "-2" variant; profile 1's security-separation has none.
    EXPECT_EQ(find_command(sp + "1 security-separation-2"), nullptr);
    // The two client-isolation records differ only in usage text and share one handler.
    EXPECT_EQ(find_command("config interface wlan 2.4GHz client-isolation")->handler,
              find_command("config interface wlan 2.4GHz client-isolation-2")->handler);
}

TEST(Tables, HelpFraming)
{
    // Output is captured for all three calls together. The two known commands each print "\n\r",
    // then their usage, then "\n\r\n", so an empty usage still prints its frame. The unknown name
    // prints nothing and returns 1.
    testing::internal::CaptureStdout();
    EXPECT_EQ(help("password"), 0);
    EXPECT_EQ(help("rebootAP"), 0);
    EXPECT_EQ(help("no such command"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\n\rUsage:password [password_string]\n\r\n"
              "\n\r\n\r\n");
}

// Lines whose command takes a secret stay out of the history, whichever menu
// they are typed in and whatever follows the command's words.
TEST(Tables, LinesCarryingSecrets)
{
    // menu is the menu the line is typed in, empty for the top one; secret is the expected
    // verdict.
    struct Case {
        const char* menu;
        const char* line;
        bool secret;
    } cases[] = {
        {"", "password s3cret", true},
        {"", "restore-default-password s3cret", true},
        {"", "backup-configuration 127.0.0.1 admin pw file", true},
        {"", "restore-configuration 127.0.0.1 admin pw file", true},
        {"", "firmware-upgrade-ftp admin pw 127.0.0.1 fw.bin", true},
        {"", "firmware-upgrade-tftp 127.0.0.1 fw.bin", false},
        {"", "config snmp read-community public", true},
        {"config snmp", "write-community private", true},
        {"config snmp", "trap-community traps", true},
        {"config snmp", "trap-server 10.0.0.1", false},
        {"config radius", "authentication-server-primary-sharedsecret abc", true},
        {"", "config radius accounting-server-secondary-sharedsecret abc", true},
        {"config radius", "authentication-server-primary-port 1812", false},
        {"", "config interface wlan 2.4GHz security-profile 3 presharedkey 12345678", true},
        {"config interface wlan 2.4GHz security-profile 8", "key4 0123456789", true},
        {"config interface wlan 2.4GHz security-profile 1", "wep-pass-phrase words", true},
        {"config interface wlan 2.4GHz security-profile 1", "keyno 2", false},
        {"config interface wlan 2.4GHz security-profile 1", "wepkeytype hex64", false},
        {"config interface wlan 2.4GHz security-profile 1", "ssid home", false},
        {"config interface wlan 2.4GHz station-profile 1", "key1 0123456789", true},
        {"config interface wlan 2.4GHz wireless-bridge security-profile 2", "wepkey 0123456789", true},
        {"config interface wlan 2.4GHz wireless-bridge security-profile 4", "presharedkey 12345678", true},
        {"", "config  snmp   read-community  a b", true},  // the operator's spacing
        {"", "config snmp", false},                       // a menu, not a command
        {"config", "snmp read-community public", true},
        {"", "echo password", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.menu) + " | " + c.line);
        // line_command resolves the line relative to the menu, so "snmp read-community" typed in
        // "config" finds the same command as the full line at the top. Menus, unknown words and an
        // empty line give null, and the && makes null count as carrying no secret.
        const CmdElements* cmd = line_command(c.menu, c.line);
        EXPECT_EQ(cmd && carries_secret(*cmd), c.secret);
    }
}

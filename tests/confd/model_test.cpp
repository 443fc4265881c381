// The settings model and the all-or-nothing set: types at their bounds,
// refusals that leave everything as it was, table entries, and the
// cross-field rules with the error numbers the shell names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "regulatory.h"
#include "rollback.h"
#include "settings.h"
#include "store.h"

namespace {

using confd::Settings;

// The key prefix of the wlan0 radio record; wlan() and the rule cases build whole keys by
// appending a field name to it.
constexpr const char* kWlan = "system:wlanSettings:wlanSettingTable:wlan0:";

// Appends a field name to the radio prefix, so wlan("channel") gives
// "system:wlanSettings:wlanSettingTable:wlan0:channel".
std::string wlan(const char* k)
{
    return std::string(kWlan) + k;
}

// One value to try against a key's type: ok is what valid() must answer, and why names the case in
// a failure trace.
struct TypeCase {
    std::string key, value;
    bool ok;
    const char* why;
};

// Both ends of a range are accepted and one step past either is refused, as beaconInterval 100 and
// 1000 against 99 and 1001 shows, so the ranges are inclusive.
TEST(Model, ValuesAreCheckedAgainstTheirTypeAtTheBounds)
{
    // mcsRate takes "015" and refuses "016", so leading zeros are read for their number rather
    // than refused outright, while "99" passes as a choice of its own beyond 15.
    const TypeCase cases[] = {
        {wlan("beaconInterval"), "100", true, "lower bound"},
        {wlan("beaconInterval"), "1000", true, "upper bound"},
        {wlan("beaconInterval"), "99", false, "below"},
        {wlan("beaconInterval"), "1001", false, "above"},
        {wlan("beaconInterval"), "+100", false, "a sign is not a digit"},
        {wlan("beaconInterval"), "", false, "empty"},
        {wlan("channel"), "0", true, "automatic"},
        {wlan("channel"), "15", false, "no such 2.4 GHz channel"},
        {wlan("mcsRate"), "99", true, "best"},
        {wlan("mcsRate"), "16", false, "past MCS 15"},
        {wlan("mcsRate"), "015", true, "leading zeros name the same choice"},
        {wlan("mcsRate"), "00", true, "zero typed twice"},
        {wlan("mcsRate"), "016", false, "still past MCS 15"},
        {wlan("guardInterval"), "800", true, "long"},
        {wlan("guardInterval"), "801", false, "not a choice"},
        {"system:wmmSettings:wmmApEdcaSettingTable:wlan0:4:wmmApEdcaMaxBurst", "6016", true, "multiple of 32"},
        {"system:wmmSettings:wmmApEdcaSettingTable:wlan0:4:wmmApEdcaMaxBurst", "100", false, "not a multiple of 32"},
        {"system:wmmSettings:wmmStaEdcaSettingTable:wlan0:1:wmmStaEdcaCwMin", "1023", true, "2^10-1"},
        {"system:wmmSettings:wmmStaEdcaSettingTable:wlan0:1:wmmStaEdcaCwMin", "1024", false, "not 2^k-1"},
        {"system:basicSettings:ipAddr", "10.0.0.2", true, "dotted quad"},
        {"system:basicSettings:ipAddr", "10.0.0", false, "three fields"},
        {"system:basicSettings:ipAddr", "10.0.0.256", false, "field past 255"},
        {"system:basicSettings:ipAddr", "10..0.2", false, "empty field"},
        {"system:basicSettings:apName", "AP-1", true, "letters, digits, dash"},
        {"system:basicSettings:apName", "my ap", false, "blank"},
        {"system:basicSettings:apName", "ABCDEFGHIJKLMNOP", false, "16 characters"},
        {"system:basicSettings:sysCountryRegion", "5100", true, "restofworld"},
        {"system:basicSettings:sysCountryRegion", "999", false, "no such country"},
        {"system:staSettings:staSettingTable:wlan0:sta0:macCloneAddr", "AA-BB-CC-DD-EE-0F", true, "stored form"},
        {"system:staSettings:staSettingTable:wlan0:sta0:macCloneAddr", "AA:BB:CC:DD:EE:0F", false, "colons"},
        {"system:remoteSettings:readOnlyCommunity", "jHFG/4G+19-0xvAbMy)LM3!O]oo3", true, "stored sealed"},
        {"system:remoteSettings:readOnlyCommunity", "ab cd", false, "no sealed text holds a blank"},
        {"system:vapSettings:vapSettingTable:wlan0:vap7:ssid", "a&nbsp;b", true, "entity form"},
        {"system:vapSettings:vapSettingTable:wlan0:vap7:ssid", "a b", false, "a raw blank"},
        {"system:vapSettings:vapSettingTable:wlan0:vap0:ssid", "Caf\xc3\xa9-\xe6\x97\xa5\xe6\x9c\xac", true, "UTF-8"},
        {"system:vapSettings:vapSettingTable:wlan0:vap0:ssid", std::string(8, '\xf0') , false, "not UTF-8"},
        {"system:vapSettings:vapSettingTable:wlan0:vap0:vapProfileName", "n\xc3\xa4me", true, "UTF-8 name"},
        {"system:timeSettings:ntpAddr", "b\xc3\xbc" "cher.example", true, "international host name"},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.key + " = '" + c.value + "': " + c.why);
        // The key must exist in the model; ASSERT stops here, because a null d would be
        // dereferenced on the next line.
        const confd::KeyDef* d = confd::find_key(c.key);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(confd::valid(*d->type, c.value), c.ok);
    }
}

// Free text that is not printable UTF-8 earns its own error number, whatever
// the type's own is; other refusals keep the type's.
TEST(Model, TextRefusedForItsCharactersSaysSo)
{
    const std::string ssid = "system:vapSettings:vapSettingTable:wlan0:vap0:ssid";
    const std::string url = "system:httpRedirectSettings:httpRedirectURL";
    // error is the number refusal() must give, compared as an int.
    struct Case {
        std::string key, value;
        int error;
        const char* why;
    } cases[] = {
        {ssid, "a\xff", 22, "a byte that is never UTF-8"},
        {ssid, "a\xc3", 22, "a character cut short"},
        {ssid, "\xc0\xaf", 22, "an overlong form"},
        {ssid, "\xed\xa0\x80", 22, "a surrogate"},
        {ssid, "a\x01" "b", 22, "a control character"},
        {ssid, "a\x7f", 22, "DEL"},
        {ssid, "a\xc2\x9b", 22, "a C1 control"},
        {ssid, "", 0, "empty: the type's own refusal"},
        {url, "http://\x1b[2J", 22, "control in a URL"},
        {url, std::string(120, 'u'), 19, "too long: the URL error"},
    };
    // Every case must be refused, and refused with its own number: 22 wins over the type's number
    // only for bad characters; a 120-byte URL still gets 19 and an empty SSID gets 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const confd::KeyDef* d = confd::find_key(c.key);
        ASSERT_NE(d, nullptr);
        EXPECT_FALSE(confd::valid(*d->type, c.value));
        EXPECT_EQ(static_cast<int>(confd::refusal(*d->type, c.value)), c.error);
    }
}

// Empty defaults are skipped, since keys such as the station pre-shared key start out with no
// value at all.
TEST(Model, FactoryDefaultsAreValidAndMakeAUsableDevice)
{
    for (const confd::KeyDef& d : confd::key_defs()) {
        SCOPED_TRACE(d.key);
        if (!d.def.empty()) {
            EXPECT_TRUE(confd::valid(*d.type, d.def));
        }
    }
    Settings s;
    EXPECT_EQ(s.value(wlan("radioStatus")), "1");
    EXPECT_EQ(s.value(wlan("operateMode")), "2");
    EXPECT_EQ(s.value(wlan("channel")), "0");
    EXPECT_EQ(s.value("system:vapSettings:vapSettingTable:wlan0:vap0:vapProfileStatus"), "1");
    EXPECT_EQ(s.value("system:vapSettings:vapSettingTable:wlan0:vap1:vapProfileStatus"), "0");
    EXPECT_EQ(s.value("system:vapSettings:vapSettingTable:wlan0:vap0:authenticationType"), "32");

    // The three fields are the MAC in its stored form, a sealed pre-shared key and a sealed
    // password; the SSID takes its suffix from the MAC's last two octets, so "02-4C-58-00-12-AB"
    // gives "Lumbrix-12AB".
    const auto f = confd::factory_settings({"02-4C-58-00-12-AB", "SEALEDPSK", "SEALEDPW"});
    auto find = [&](const std::string& k) {
        for (const auto& [key, v] : f)
            if (key == k)
                return v;
        return std::string("<missing>");
    };
    EXPECT_EQ(find("system:basicSettings:apName"), "Lumbrix");
    EXPECT_EQ(find("system:vapSettings:vapSettingTable:wlan0:vap0:ssid"), "Lumbrix-12AB");
    EXPECT_EQ(find("system:basicSettings:adminPasswd"), "SEALEDPW");
    EXPECT_EQ(find("system:vapSettings:vapSettingTable:wlan0:vap3:presharedKey"), "SEALEDPSK");
    EXPECT_EQ(find("system:staSettings:staSettingTable:wlan0:sta0:presharedKey"), "");
}

TEST(Model, ASetIsAllOrNothing)
{
    Settings s;
    // A copy taken before any set, so each refusal can be checked against the whole map and not
    // just the keys it names.
    const Settings before = s;
    auto out = s.apply(wlan("beaconInterval") + " 200\n" + wlan("dtimInterval") + " 0\n");
    ASSERT_TRUE(out.error);
    // error is optional and 0 is a real refusal number here, so its presence is asserted before it
    // is read; the accepted beaconInterval 200 on the line before must not stay.
    EXPECT_EQ(int(*out.error), 0);
    EXPECT_EQ(s.all(), before.all());

    out = s.apply("system:no:such:key 1\n");
    ASSERT_TRUE(out.error);
    EXPECT_EQ(s.all(), before.all());

    out = s.apply(wlan("beaconInterval") + " 200\n" + wlan("dtimInterval") + " 3\n");
    ASSERT_FALSE(out.error);
    EXPECT_EQ(out.changes.size(), 2u);
    EXPECT_EQ(s.value(wlan("beaconInterval")), "200");
    EXPECT_EQ(s.value(wlan("dtimInterval")), "3");
}

TEST(Model, EscapedValuesAndTheTrailingNulArrive)
{
    Settings s;
    // A blank in a value is escaped, a newline too; a NUL ends the text.
    std::string payload = "system:timeSettings:ntpAddr ntp.example.org\n";
    // The NUL is appended as a char so it stays inside the std::string; a literal holding it would
    // end at it.
    payload += '\0';
    payload += "garbage after the end";
    ASSERT_FALSE(s.apply(payload).error);
    EXPECT_EQ(s.value("system:timeSettings:ntpAddr"), "ntp.example.org");

    // Bytes: a, backslash, newline, b, blank, c, backslash, backslash, newline, d, newline,
    // newline; the escaped newline stays inside the first line with its backslash, the doubled
    // backslash escapes only itself so the next newline ends the line, and the empty last line
    // yields nothing.
    const auto lines = confd::request_lines("a\\\nb c\\\\\nd\n\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "a\\\nb c\\\\");
    EXPECT_EQ(lines[1], "d");
}

namespace {

// Line splitting as a plain left-to-right scan does it, where a backslash
// takes the byte after it along.
std::vector<std::string_view> lines_by_scan(std::string_view text)
{
    // Everything from the first NUL on is ignored, as apply does.
    text = text.substr(0, text.find('\0'));
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') {
            // The escaped byte is skipped whatever it is; a backslash as the last byte moves i
            // past the end and ends the loop.
            ++i;
        } else if (text[i] == '\n') {
            // Empty lines, such as two newlines in a row, give no entry.
            if (i > start)
                out.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    // Text after the last newline still counts as a line.
    if (start < text.size())
        out.push_back(text.substr(start));
    return out;
}

}  // namespace

// Compares request_lines with the scan for every string of length 0 to 8 over four bytes that
// matter to splitting: 4^0 + ... + 4^8 = 87381 texts.
TEST(Model, LinesSplitAsAScanSplitsThemForEveryShortText)
{
    constexpr char kBytes[] = {'a', '\\', '\n', '\0'};
    for (int len = 0; len <= 8; ++len) {
        int count = 1;
        for (int i = 0; i < len; ++i)
            count *= 4;
        for (int n = 0; n < count; ++n) {
            std::string text;
            // n is read as base-4 digits, lowest first, each choosing a byte: n = 6 with len 2
            // gives digits 2 then 1, so the text is newline, backslash.
            for (int i = 0, v = n; i < len; ++i, v /= 4)
                text += kBytes[v % 4];
            // ASSERT stops at the first mismatch and prints that text with its bytes escaped.
            ASSERT_EQ(confd::request_lines(text), lines_by_scan(text)) << testing::PrintToString(text);
        }
    }
}

TEST(Model, ChangesBetweenTwoConfigurationsAreCountedPerSetting)
{
    struct Case {
        const char *before, *after;
        unsigned changed;
    };
    // Changes are counted per setting name, not per line: order does not count, a removal and a
    // change count once each, and of two lines with one name only the later one counts, so "a 1\na
    // 2" equals "a 2".
    const Case cases[] = {
        {"a 1\nb 2\n", "a 1\nb 2\n", 0},
        {"a 1\nb 2\n", "a 1\nb 3\n", 1},
        {"a 1\nc 3\n", "a 1\nb 2\nc 3\n", 1},  // added
        {"a 1\nb 2\nc 3\n", "a 1\nc 4\n", 2},   // removed, changed
        {"", "a 1\n", 1},
        {"a\n", "a 1\n", 1},                      // no value, then one
        {"b 2\na 1\n", "a 1\nb 3\n", 1},          // out of order
        {"a 1\na 2\n", "a 2\n", 0},               // the last line of a name holds
        {"x\\ y 1\n", "x\\ y 2\n", 1},          // an escaped name
        {"a p\\ q\n", "a p\\ q\n", 0},
        {"a p\\ q\n", "a p\\ r\n", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(confd::count_changes(c.before, c.after), c.changed) << c.before << "->" << c.after;
}

// A key line with a value makes a table entry and one with only the key removes it; addresses must
// be upper-case hex joined by dashes, and knownApTable refuses the value 2 while accepting 1.
TEST(Model, TableEntriesAreMadeBySetAndRemovedByTheEmptyValue)
{
    Settings s;
    const std::string key = "system:accessControlSettings:wlanAccessControlLocalTable:wlan0:00-1A-2B-4D-5E-6F";
    ASSERT_FALSE(s.apply(key + " 1\n").error);
    EXPECT_EQ(s.value(key), "1");
    ASSERT_FALSE(s.apply(key + "\n").error);  // no value: the entry goes
    EXPECT_FALSE(s.all().contains(key));
    // Only the stored form of an address names an entry.
    EXPECT_TRUE(s.apply("system:accessControlSettings:wlanAccessControlLocalTable:wlan0:00-1a-2b-4d-5e-6f 1\n").error);
    EXPECT_TRUE(s.apply("system:apList:knownApTable:wlan0:00:1A:2B:4D:5E:6F 1\n").error);
    EXPECT_TRUE(s.apply("system:apList:knownApTable:wlan0:00-1A-2B-4D-5E-6F 2\n").error);
}

// One request (or one file) bringing more entries than a table holds must
// not get past the limit that entries added one by one meet.
TEST(Model, ATableLimitHoldsForEntriesArrivingTogether)
{
    const std::string table = "system:accessControlSettings:wlanAccessControlLocalTable:wlan0:";
    // Builds one request line per index with a MAC from its two low bytes, so i = 257 gives
    // "02-00-00-00-01-01"; %02X keeps the upper-case stored form, and an empty value makes removal
    // lines.
    auto entries = [&](int from, int to, const char* value) {
        std::string text;
        for (int i = from; i < to; ++i) {
            char mac[20];
            std::snprintf(mac, sizeof mac, "02-00-00-00-%02X-%02X", i / 256, i % 256);
            text += table + mac + value + "\n";
        }
        return text;
    };
    // Counts the keys under the table's prefix in the current settings.
    auto count = [&](const Settings& s) {
        return std::count_if(s.all().begin(), s.all().end(), [&](const auto& kv) { return kv.first.starts_with(table); });
    };
    Settings s;
    // 257 entries in one request exceed the 256-entry limit; the whole set is refused with
    // ErrorCode::unnamed and no entry stays.
    EXPECT_EQ(s.apply(entries(0, 257, " 1")).error, dbcom::ErrorCode::unnamed) << "one over the limit in one request";
    EXPECT_EQ(count(s), 0);
    ASSERT_FALSE(s.apply(entries(0, 256, " 1")).error);
    EXPECT_EQ(count(s), 256);
    // Room made earlier in the same request counts.
    EXPECT_FALSE(s.apply(entries(0, 1, "") + entries(256, 257, " 1")).error);
    EXPECT_EQ(count(s), 256);

    // A loaded file is taken line by line instead: the first 256 entries stay and each of the
    // other 300 - 256 = 44 is reported as a problem.
    Settings loaded;
    std::vector<std::string> problems;
    loaded.overlay(entries(0, 300, " 1"), problems);
    EXPECT_EQ(count(loaded), 256);
    EXPECT_EQ(problems.size(), 44u);
}

// Serializing and overlaying onto fresh settings must rebuild the same map; the stored name keeps
// its "&nbsp;" entity while the escaped colon comes back as a plain ":".
TEST(Model, SerializedFormLoadsBackIdentically)
{
    Settings s;
    ASSERT_FALSE(s.apply("system:vapSettings:vapSettingTable:wlan0:vap1:vapProfileName a&nbsp;b\\:c\n").error);
    ASSERT_FALSE(s.apply("system:apList:knownApTable:wlan0:00-1A-2B-4D-5E-6F 1\n").error);
    Settings t;
    std::vector<std::string> problems;
    t.overlay(s.serialize(), problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(t.all(), s.all());
    EXPECT_EQ(t.value("system:vapSettings:vapSettingTable:wlan0:vap1:vapProfileName"), "a&nbsp;b:c");
}

// Only the unknown key and channel 99 are reported; the channel keeps its default "0" and the
// lines around them still apply.
TEST(Model, ABadLineInAFileCostsOnlyThatLine)
{
    Settings s;
    std::vector<std::string> problems;
    s.overlay("system:basicSettings:apName Good\nsystem:bogus 1\n" + wlan("channel") + " 99\n" +
                  wlan("beaconInterval") + " 300\n",
              problems);
    EXPECT_EQ(problems.size(), 2u);
    EXPECT_EQ(s.value("system:basicSettings:apName"), "Good");
    EXPECT_EQ(s.value(wlan("channel")), "0");
    EXPECT_EQ(s.value(wlan("beaconInterval")), "300");
}

// One cross-field case: setup is applied first and must be accepted; request is then checked for
// the expected number or, with -1, for acceptance.
struct RuleCase {
    const char* why;
    std::string setup;    // applied first, must succeed
    std::string request;  // then this
    int error;            // -1: accepted
};

TEST(Model, CrossFieldRulesRefuseWithTheShellsNumbers)
{
    // on is a whole line; pool and end are key prefixes that take a value and newline.
    const std::string on = "system:dhcpsSettings:dhcpServerStatus 1\n";
    const std::string pool = "system:dhcpsSettings:dhcpsIpStart ";
    const std::string end = "system:dhcpsSettings:dhcpsIpEnd ";
    // Rules are checked against the settings the whole set would leave: syslog turned on in the
    // same request lets its server be set, and the pool rules apply only while the DHCP server is
    // on.
    const RuleCase cases[] = {
        {"pool inside the subnet, server on", "", on, -1},
        {"start outside the system subnet", on, pool + "10.0.0.5\n", 3},
        {"end before start", on, end + "192.168.0.50\n", 4},
        {"end outside the subnet", on, end + "192.168.1.9\n", 4},
        {"system address inside the pool", on, "system:basicSettings:ipAddr 192.168.0.150\n", 21},
        {"gateway handed out inside the pool", on, "system:dhcpsSettings:dhcpsGateway 192.168.0.120\n", 5},
        {"pool rules sleep while the server is off", "", pool + "10.0.0.5\n", -1},
        {"system address is the network address", "", "system:basicSettings:ipAddr 192.168.0.0\n", 10},
        {"gateway off the management network", "", "system:basicSettings:gatewayAddr 10.1.1.1\n", 11},
        {"gateway cleared", "", "system:basicSettings:gatewayAddr 0.0.0.0\n", -1},
        {"gateway of a leased address", "system:basicSettings:dhcpClientStatus 1\n",
         "system:basicSettings:gatewayAddr 10.0.0.1\n", -1},
        {"DNS while the DHCP client is on", "system:basicSettings:dhcpClientStatus 1\n",
         "system:basicSettings:priDnsAddr 8.8.8.8\n", 9},
        {"syslog server while syslog is off", "", "system:logSettings:syslogSrvIp 10.0.0.9\n", 1},
        {"syslog server with syslog on in the same set", "",
         "system:logSettings:syslogStatus 1\nsystem:logSettings:syslogSrvIp 10.0.0.9\n", -1},
        {"trap port while SNMP is off", "", "system:remoteSettings:trapPort 1162\n", 6},
        {"NTP server while the client is off", "system:timeSettings:ntpClientStatus 0\n",
         "system:timeSettings:ntpAddr time.example.org\n", 7},
        {"long guard interval in 11bg", std::string(kWlan) + "operateMode 1\n", wlan("guardInterval") + " 800\n", 8},
        {"802.1X with no RADIUS server", "", "system:vapSettings:vapSettingTable:wlan0:vap2:authenticationType 2\n",
         15},
        {"802.1X once a RADIUS server is set", "system:info802dot1x:authinfo:priRadIpAddr 10.0.0.7\n",
         "system:vapSettings:vapSettingTable:wlan0:vap2:authenticationType 2\n", -1},
        {"dynamic VLAN with a pre-shared key", "", "system:vapSettings:vapSettingTable:wlan0:vap2:vlanType 1\n", 18},
        {"encryption code outside the choices", "", "system:vapSettings:vapSettingTable:wlan0:vap2:encryption 3\n", 12},
        {"WEP key type outside the choices", "", "system:vapSettings:vapSettingTable:wlan0:vap2:wepKeyType 40\n", 14},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.why);
        // Fresh settings for each case, so no setup carries over to the next.
        Settings s;
        // A pre-shared key lets the PSK profiles pass their own rule.
        ASSERT_FALSE(s.apply("system:vapSettings:vapSettingTable:wlan0:vap2:presharedKey SEALED\n").error);
        if (!c.setup.empty()) {
            ASSERT_FALSE(s.apply(c.setup).error);
        }
        // A refused request must leave the map exactly as this snapshot holds it.
        const auto before = s.all();
        auto out = s.apply(c.request);
        if (c.error < 0) {
            EXPECT_FALSE(out.error);
        } else {
            ASSERT_TRUE(out.error);
            EXPECT_EQ(int(*out.error), c.error);
            EXPECT_EQ(s.all(), before);
        }
    }
}

TEST(Regulatory, ChannelListsAsTheShellReadsThem)
{
    // find_country(c.code) returning this very entry shows no earlier entry has the same code;
    // each 20 MHz list starts "Auto;1/2412MHz;" and holds no blank, so it reads as one word.
    ASSERT_EQ(confd::countries().size(), 102u);
    for (const confd::Country& c : confd::countries()) {
        SCOPED_TRACE(std::string(c.name));
        EXPECT_EQ(confd::find_country(c.code), &c);  // codes are unique
        const std::string l = confd::channel_list(c, confd::Band::ng20);
        EXPECT_TRUE(l.starts_with("Auto;1/2412MHz;"));
        EXPECT_EQ(l.find(' '), std::string::npos);
    }
    const confd::Country& us = *confd::find_country("840");
    const confd::Country& jp = *confd::find_country("392");
    // The bg list for 840 ends at 11, while 392 lists 14 in b only; for 364 the 40 MHz list is
    // just "Auto".
    EXPECT_NE(confd::channel_list(us, confd::Band::bg).find(";11/2462MHz"), std::string::npos);
    EXPECT_EQ(confd::channel_list(us, confd::Band::bg).find(";12/"), std::string::npos);
    EXPECT_NE(confd::channel_list(jp, confd::Band::b).find(";14/2484MHz"), std::string::npos);
    EXPECT_EQ(confd::channel_list(jp, confd::Band::bg).find(";14/"), std::string::npos);
    EXPECT_EQ(confd::channel_list(*confd::find_country("364"), confd::Band::ng40), "Auto");
}

}  // namespace

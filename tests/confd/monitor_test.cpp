// The monitor keys as the shell's displays read them: member lists split at
// ";", member fields from line 2 with one character to drop, units as a
// third word, the addressing in use, and counters that never go back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "codec.h"
#include "monitor.h"
#include "service.h"
#include "settings.h"

namespace {

using confd::Monitor;
using confd::Settings;

// Facts given to each Service and Monitor here; the wlan0 MAC is what the station display shows as
// associatedBssid.
const std::vector<std::pair<std::string, std::string>> kFacts = {
    {"system:monitor:region", "WW"},
    {"system:monitor:macAddress:wlan0", "02-4C-58-00-12-AB"},
};

// The shell's token splitting: blanks only, no escapes.
std::vector<std::string> words(const std::string& line)
{
    std::vector<std::string> w;
    std::size_t i = 0;
    while (i < line.size()) {
        std::size_t j = line.find(' ', i);
        if (j == std::string::npos)
            j = line.size();
        if (j > i)
            w.push_back(line.substr(i, j - i));
        i = j + 1;
    }
    return w;
}

std::vector<std::string> lines_of(const std::string& text)
{
    // Each newline-terminated line without its newline; an empty reply gives no lines and a
    // trailing newline adds no empty line.
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t j = text.find('\n', i);
        out.push_back(text.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

// A get through the service, as the shell sends it.
std::string get(confd::Service& svc, const std::string& name)
{
    // Operation 1 on the get channel with one key name; only the payload is kept.
    return svc.handle(confd::Channel::get, 1, name + "\n").payload;
}

std::string value_of(const std::string& reply)
{
    // The second word of the first line, or "" when the line has only a key; an empty reply makes
    // at(0) throw.
    auto w = words(lines_of(reply).at(0));
    return w.size() > 1 ? w[1] : "";
}

struct Device {
    // The config paths lie under a directory not expected to exist, and boot runs before any
    // request is handled.
    Device() : svc("/nonexistent/var/config", "/nonexistent/etc/default-config", kFacts) { svc.boot(); }
    // Operation 3 on the set channel; the tests take an empty payload as acceptance.
    std::string set(const std::string& text) { return svc.handle(confd::Channel::set, 3, text).payload; }
    confd::Service svc;
};

// The station display's reading of an entry, step for step: the first line
// from line 2 whose name's last part contains the field name; the value
// less its final character (all but the last field), unescaped twice; a
// third word with its backslashes shown as blanks.
std::string unescape(std::string v)
{
    // Drops a backslash standing before a colon, blank, backslash or newline, so "a\\:b" becomes
    // "a:b"; a backslash as the last byte stays.
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '\\' && i + 1 < v.size() && std::string_view(": \\\n").find(v[i + 1]) != std::string_view::npos)
            ++i;
        out += v[i];
    }
    return out;
}

std::string shown(const std::vector<std::string>& lines, const std::string& field, bool last)
{
    // Starts at index 1, past the line that names the entry itself; the first matching line wins,
    // so a field name found inside a later name does not reach it.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto w = words(lines[i]);
        if (w[0].substr(w[0].rfind(':') + 1).find(field) == std::string::npos)
            continue;
        std::string v = w.size() > 1 ? w[1] : "";
        // A trailing character is dropped from every field but the last, so the word
        // "associated\\" left after splitting at an escaped blank becomes "associated".
        if (!last && !v.empty())
            v.pop_back();
        // Unescaped twice, as the display does.
        v = unescape(unescape(v));
        if (w.size() > 2) {
            std::string unit = w[2];
            for (char& c : unit)
                if (c == '\\')
                    c = ' ';
            v += unit;
        }
        return v;
    }
    return "<absent>";
}

TEST(Monitor, TheStationDisplayShowsEveryFieldWhole)
{
    Device d;
    // The first detected station's MAC is the text before the first ";"; it must hold no ":", or
    // the shell would split it there.
    const std::string list = value_of(get(d.svc, "system:monitor:stationList:detectedStaList:wlan0"));
    EXPECT_EQ(list.find(':'), std::string::npos);  // the shell counts ":" as a separator too
    const auto lines =
        lines_of(get(d.svc, "system:monitor:stationList:detectedStaList:wlan0:" + list.substr(0, list.find(';'))));
    // One line for the entry key plus its 22 fields.
    ASSERT_EQ(lines.size(), 1u + 22u);
    // "Channel" is found in the line of that name, not in the channel width
    // line; "TransPayloadBytes", the last field, keeps all its characters.
    const std::pair<const char*, std::string> expect[] = {
        {"macAddress", list.substr(0, list.find(';'))},
        {"clientIpaddr", "192.168.0.101"},
        {"clientWirelessMode", "11ng"},
        {"associatedSsid", "Lumbrix-1"},
        {"associatedBssid", "02-4C-58-00-12-AB"},
        {"clientChannelWidth", "20MHz"},
        {"associatedSNR", "40 dB"},
        {"stationStatus", "associated"},
        {"Rssi", "-48 dBm"},
        {"Idle", "2 sec"},
        {"Channel", "11"},
        {"txDataRate", "130 Mbps"},
        {"State", "ASSOC"},
        {"Type", "STA"},
        {"AID", "1"},
        {"Capability", "ESS,WMM"},
        {"Cipher", "CCMP"},
    };
    for (const auto& [field, value] : expect)
        EXPECT_EQ(shown(lines, field, false), value) << field;
    // hh:mm:ss takes 8 characters.
    EXPECT_EQ(shown(lines, "associationTime", false).size(), 8u);  // hh:mm:ss
    EXPECT_NE(shown(lines, "TransPayloadBytes", true), "<absent>");
}

TEST(Monitor, StationsFollowTheRadioTheModeAndAccessControl)
{
    Device d;
    const std::string key = "system:monitor:radioApStatus:wlan0:numberOfStations";
    // Three stations by default; maxWirelessClients 2 caps the count at 2.
    EXPECT_EQ(value_of(get(d.svc, key)), "3");
    ASSERT_EQ(d.set("system:wlanSettings:wlanSettingTable:wlan0:maxWirelessClients 2\n"), "");
    EXPECT_EQ(value_of(get(d.svc, key)), "2");

    const std::string list = value_of(get(d.svc, "system:monitor:stationList:detectedStaList:wlan0"));
    const std::string first = list.substr(0, list.find(';'));
    // Putting the first station in the local table and turning access control on leaves only that
    // station counted and trusted.
    ASSERT_EQ(d.set("system:accessControlSettings:wlanAccessControlLocalTable:wlan0:" + first +
                    " 1\nsystem:wlanSettings:wlanSettingTable:wlan0:accessControlMode 1\n"),
              "");
    EXPECT_EQ(value_of(get(d.svc, key)), "1");
    EXPECT_EQ(value_of(get(d.svc, "system:monitor:stationList:trustedStaList:wlan0")), first);
    const auto trusted = lines_of(get(d.svc, "system:monitor:stationList:trustedStaList:wlan0:" + first));
    // A trusted entry has 9 lines; its last ends in a backslash and blank, the character the
    // display drops.
    ASSERT_EQ(trusted.size(), 9u);
    EXPECT_NE(trusted.back().find("stationStatus associated\\ "), std::string::npos);

    // With apMode 5 no stations are counted.
    ASSERT_EQ(d.set("system:wlanSettings:wlanSettingTable:wlan0:apMode 5\n"), "");
    EXPECT_EQ(value_of(get(d.svc, key)), "0");
    // An empty list is no value at all: the display then says so.
    EXPECT_EQ(get(d.svc, "system:monitor:stationList:detectedStaList:wlan0"), "");
}

TEST(Monitor, NeighboursSplitIntoKnownAndUnknown)
{
    Device d;
    const std::string all = value_of(get(d.svc, "system:monitor:apList:detectedApTable:wlan0"));
    const std::string one = all.substr(0, all.find(';'));
    // Before any known AP is set, the known list gives an empty reply.
    EXPECT_EQ(get(d.svc, "system:monitor:apList:knownApTable:wlan0"), "");
    ASSERT_EQ(d.set("system:apList:knownApTable:wlan0:" + one + " 1\n"), "");
    EXPECT_EQ(value_of(get(d.svc, "system:monitor:apList:knownApTable:wlan0")), one);
    EXPECT_EQ(value_of(get(d.svc, "system:monitor:apList:unknownApTable:wlan0")).find(one), std::string::npos);

    const auto known = lines_of(get(d.svc, "system:monitor:apList:knownApTable:wlan0:" + one));
    ASSERT_EQ(known.size(), 1u + 9u);
    EXPECT_NE(known[2].find("knownApSsid"), std::string::npos);
    const auto survey = lines_of(get(d.svc, "system:monitor:apList:detectedApTable:wlan0:" + one));
    ASSERT_EQ(survey.size(), 1u + 14u);
    // The survey entry's first field is the MAC followed by a backslash, the extra character the
    // display drops.
    EXPECT_EQ(words(survey[1])[1], one + "\\");
}

TEST(Monitor, RegulatoryKeysFollowTheCountry)
{
    Device d;
    EXPECT_EQ(value_of(get(d.svc, "system:monitor:40MhzSupport:wlan0:840")), "yes");
    EXPECT_EQ(value_of(get(d.svc, "system:monitor:40MhzSupport:wlan0:364")), "no");
    EXPECT_EQ(value_of(get(d.svc, "system:monitor:channel20MHz:11bg")).find(";12/"), std::string::npos);
    // Country 276 adds channel 13 to the bg list, and the channel can then be set to 13 and is
    // shown as "13/2472MHz".
    ASSERT_EQ(d.set("system:basicSettings:sysCountryRegion 276\n"), "");
    EXPECT_NE(value_of(get(d.svc, "system:monitor:channel20MHz:11bg")).find(";13/2472MHz"), std::string::npos);
    ASSERT_EQ(d.set("system:wlanSettings:wlanSettingTable:wlan0:channel 13\n"), "");
    EXPECT_EQ(value_of(get(d.svc, "system:monitor:currentChannel:wlan0")), "13/2472MHz");
}

TEST(Monitor, AddressInUseFollowsTheDhcpClient)
{
    Device d;
    EXPECT_EQ(value_of(get(d.svc, "system:monitor:ipAddress")), "192.168.0.230");
    ASSERT_EQ(d.set("system:basicSettings:dhcpClientStatus 1\n"), "");
    const std::string leased = value_of(get(d.svc, "system:monitor:ipAddress"));
    EXPECT_TRUE(leased.starts_with("10.0.0."));
    EXPECT_EQ(value_of(get(d.svc, "system:monitor:defaultGateway")), "10.0.0.1");

    // The device's stated facts stand over what would be derived.
    auto facts = kFacts;
    // A stated fact for ipAddress is returned as the whole one-line reply in place of the derived
    // address.
    facts.emplace_back("system:monitor:ipAddress", "172.16.5.5");
    confd::Service fixed("/nonexistent/var/config", "/nonexistent/etc/default-config", facts);
    fixed.boot();
    EXPECT_EQ(get(fixed, "system:monitor:ipAddress"), "system:monitor:ipAddress 172.16.5.5\n");
}

TEST(Monitor, CountersOnlyGrow)
{
    Settings s;
    Monitor m(kFacts);
    // Moves the monitor to time t, then reads wlanTransBytes from the snapshot, or 0 when the key
    // is missing.
    auto counter = [&](double t) {
        m.advance(s, t);
        for (const auto& l : m.snapshot(s, t))
            if (l.key == "system:monitor:stats:wlan0:wlanTransBytes")
                return std::stoull(words(l.text)[1]);
        return 0ull;
    };
    const auto a = counter(10);
    const auto b = counter(20);
    EXPECT_GT(b, a);
    // Settings with the radio off, given to the same monitor, so the counter must hold at least b
    // after the time passes without stations.
    Settings off;
    ASSERT_FALSE(off.apply("system:wlanSettings:wlanSettingTable:wlan0:radioStatus 0\n").error);
    m.advance(off, 30);
    EXPECT_GE(counter(30), b);  // no stations now, but nothing goes back
}

TEST(Service, OperationsAnswerOnTheirOwnChannelOnly)
{
    Device d;
    // A request on the wrong channel for its operation gets flags 1 back; an unknown key gets an
    // empty payload.
    EXPECT_EQ(d.svc.handle(confd::Channel::get, 3, "system:basicSettings:apName x\n").flags, 1);
    EXPECT_EQ(d.svc.handle(confd::Channel::set, 1, "system:basicSettings:apName\n").flags, 1);
    EXPECT_EQ(get(d.svc, "system:no:such:key"), "");
    // Iterate with and without ":*" gives the same subtree, nothing beside it.
    const auto a = d.svc.handle(confd::Channel::get, 4, "system:wmmSettings:wmmApEdcaSettingTable:wlan0:1\n").payload;
    const auto b = d.svc.handle(confd::Channel::get, 4, "system:wmmSettings:wmmApEdcaSettingTable:wlan0:1:*\n").payload;
    EXPECT_EQ(a, b);
    EXPECT_EQ(lines_of(a).size(), 4u);
    // Operation 2 on adminPasswd answers with the apName line, not with the password.
    EXPECT_EQ(d.svc.handle(confd::Channel::get, 2, "system:basicSettings:adminPasswd\n").payload,
              "system:basicSettings:apName Lumbrix\n");
}

// The wireless listing takes each key of the radio's record by its last
// name: every row has exactly one key, and a key whose name only contains a
// row's (clientSeparationDiffssid) fills none.
TEST(Service, EveryRadioKeyFillsItsOwnListingRow)
{
    // Several names here are prefixes of others, such as ampdu and ampduAggrLength or channel and
    // channelWidth, so rows are matched by equality with the last name part.
    const char* fragments[] = {"operateMode",
                               "radioStatus",
                               "txPower",
                               "rogueApDetectionPolicy",
                               "rogueApDetection",
                               "clientSeparation",
                               "maxWirelessClients",
                               "accessControlMode",
                               "dataRate",
                               "preambleType",
                               "11dSupport",
                               "rifsTransmission",
                               "channelWidth",
                               "guardInterval",
                               "ampduAggrLength",
                               "mcsRate",
                               "ampdu",
                               "channel",
                               "beaconInterval",
                               "fragLength",
                               "rtsThreshold",
                               "dtimInterval",
                               "apMode",
                               "antenna"};
    Device d;
    const std::string listing =
        d.svc.handle(confd::Channel::get, 4, "system:wlanSettings:wlanSettingTable:wlan0\n").payload;
    std::size_t rows = 0;
    // Each listing line adds 1 for its last name part if that part equals one of the names; the
    // total must equal the number of names.
    for (const std::string& l : lines_of(listing)) {
        const std::string key = words(l)[0];
        const std::string own = key.substr(key.rfind(':') + 1);
        for (const char* f : fragments)
            rows += own == f;
    }
    EXPECT_EQ(rows, std::size(fragments));
}

TEST(Service, LongRepliesAreCutAtTheFragmentLimit)
{
    // Pairs of payload size and the piece sizes expected: a piece holds at most 65535 bytes, an
    // empty payload still gives one empty piece, and 65536 gives 65535 then 1.
    const std::pair<std::size_t, std::vector<std::size_t>> cases[] = {
        {0, {0}}, {1, {1}}, {65535, {65535}}, {65536, {65535, 1}}, {2 * 65535 + 1, {65535, 65535, 1}},
    };
    for (const auto& [size, pieces] : cases) {
        SCOPED_TRACE(size);
        std::string payload(size, 'x');
        // Every 97th byte becomes a letter, so pieces joined in the wrong order would not match.
        for (std::size_t i = 0; i < size; i += 97)
            payload[i] = char('a' + i % 26);
        const std::string framed = confd::frame_reply(4, 0, 0x0A0B0C0D, payload);
        std::string joined;
        std::size_t at = 0;
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            // Parses the piece starting at offset at; each must carry class 2, operation 4 and the
            // transaction number given.
            auto r = dbcom::dbcom_parse_response(dbcom::as_bytes(std::string_view(framed).substr(at)));
            ASSERT_TRUE(r);
            EXPECT_EQ(r->header.msg_class, 2);
            EXPECT_EQ(r->header.operation, 4);
            EXPECT_EQ(r->header.transaction, 0x0A0B0C0Du);
            EXPECT_EQ(r->payload.size(), pieces[k]);
            // kFlagMore is set on every piece but the last.
            EXPECT_EQ((r->header.flags & dbcom::kFlagMore) != 0, k + 1 < pieces.size());
            joined += r->payload;
            // Moves past this piece's header and payload to the next piece.
            at += dbcom::kHeaderSize + r->payload.size();
        }
        // The pieces must use up the whole framed buffer and join back into the payload.
        EXPECT_EQ(at, framed.size());
        EXPECT_EQ(joined, payload);
    }
}

}  // namespace

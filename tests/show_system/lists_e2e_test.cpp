// The neighbour and station lists end to end: the site survey, the known and
// unknown access points and the trusted and associated stations of a device
// whose identity is fixed, so that the daemon's simulated neighbours and
// stations are known. Values that move with the clock are masked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device.h"

using sstest::Device;

namespace {

const std::string kSurvey = "show interface wlan 2.4GHz sitesurveyAplist";
const std::string kKnown = "show interface wlan 2.4GHz knownaplist";
const std::string kUnknown = "show interface wlan 2.4GHz unknownaplist";
const std::string kTrusted = "show interface wlan 2.4GHz trusted-stationlist";
const std::string kStations = "show interface wlan 2.4GHz stationlist";

// A neighbour as the lists show it; the beacon count moves with the clock.
struct Ap {
    // The first nine fields feed every list; the last five appear only in the survey.
    std::string mac, ssid, privacy, band, channel, rate, group, pairwise, keymgmt, preauth, proto;
};

// The daemon's five neighbours of the device 02-4C-58-12-34-57.
const std::vector<Ap> kAps = {
    {"02:57:0A:1B:2C:34", "Corner Cafe", "on", "11ng", "1", "130", "CCMP", "CCMP", "PSK", "0", "WPA2"},
    {"02:57:33:D4:01:34", "HomeNet", "on", "11ng", "6", "144", "TKIP", "CCMP", "PSK", "0", "WPA/WPA2"},
    {"02:57:5E:7F:90:34", "Office-5F", "on", "11ng", "6", "300", "CCMP", "CCMP", "802.1X", "1", "WPA2"},
    {"02:57:12:AB:CD:34", "guest", "off", "11bg", "11", "54", "NONE", "NONE", "NONE", "0", "OPEN"},
    {"02:57:77:88:EE:34", "Printer_AP", "on", "11b", "1", "11", "WEP", "WEP", "NONE", "0", "WEP"},
};

// Nine fields for the known and unknown lists, fourteen for the survey.
std::string ap_block(const Ap& a, bool survey)
{
    // Each block opens with a blank line and the MAC as a heading. Beacon interval and last beacon
    // are fixed, and the beacon count is "#" to match masking.
    std::string s = "\n" + a.mac +
                    "\n"
                    "apMac               " +
                    a.mac + "\napSsid              " + a.ssid + "\napPrivacy           " + a.privacy +
                    "\napBand              " + a.band + "\napChannel           " + a.channel +
                    "\napRate              " + a.rate +
                    "\napBcIntrvl          100\n"
                    "apNumBcn            #\n"
                    "apLastBcn           0.1\n";
    // The survey adds the group and pairwise ciphers, key management, preauthentication and
    // protocol.
    if (survey)
        s += "apGroupCipher       " + a.group + "\napPairwiseCipher    " + a.pairwise + "\napAuthKeymgmt       " +
             a.keymgmt + "\napRsnCapPreauth     " + a.preauth + "\napAuthProto         " + a.proto + "\n";
    return s;
}

std::string ap_list(const std::vector<Ap>& aps, bool survey)
{
    std::string s;
    for (const Ap& a : aps)
        s += ap_block(a, survey);
    // A list ends with one extra newline after its last block.
    return s + "\n";
}

// Each prefix must match from a line start, its padding blanks included, or that line stays
// unmasked.
std::string masked(std::string text, const std::vector<std::string>& prefixes)
{
    for (const std::string& p : prefixes)
        text = sstest::mask_after(text, p);
    return text;
}

std::string masked_aps(const std::string& text)
{
    return masked(text, {"apNumBcn            "});
}

TEST(SiteSurvey, OnlyInClientMode)
{
    Device d;
    // Outside client mode the survey refuses; apMode "5" makes it list all five neighbours.
    EXPECT_EQ(d.one(kSurvey), "can't show AP list, AP is not in client mode\n");
    d.put({{sstest::kW + "apMode", "5"}});
    EXPECT_EQ(masked_aps(d.one(kSurvey)), ap_list(kAps, true));
    // The radio off hears nobody.
    d.put({{sstest::kW + "radioStatus", "0"}});
    EXPECT_EQ(d.one(kSurvey), "No entries in the Database\n");
}

TEST(SiteSurvey, FileAndCommandForms)
{
    Device d;
    d.put({{sstest::kW + "apMode", "5"}});
    // Paths after ">" are on the device, so the test reads the same file under the root without
    // the leading slash.
    const std::string file = "/tmp/survey";  // a device path: under the root
    EXPECT_EQ(d.one(kSurvey + " > " + file), "");
    EXPECT_EQ(masked_aps(d.root().read("tmp/survey")), ap_list(kAps, true));
    // With a command after the file, the file's content reaches the terminal through that command.
    EXPECT_EQ(masked_aps(d.one(kSurvey + " > " + file + " | cat")), ap_list(kAps, true));
}

TEST(ApLists, KnownAndUnknown)
{
    Device d;
    EXPECT_EQ(d.one(kKnown), "No entries in the Database\n");
    EXPECT_EQ(masked_aps(d.one(kUnknown)), ap_list(kAps, false));
    // The known-AP key is the neighbour's MAC with dashes. Marking HomeNet known moves it to the
    // known list, and the unknown list keeps the other four in their order.
    d.put({{"system:apList:knownApTable:wlan0:02-57-33-D4-01-34", "1"}});
    EXPECT_EQ(masked_aps(d.one(kKnown)), ap_list({kAps[1]}, false));
    EXPECT_EQ(masked_aps(d.one(kUnknown)), ap_list({kAps[0], kAps[2], kAps[3], kAps[4]}, false));
    // Any operation mode.
    d.put({{sstest::kW + "apMode", "5"}});
    // Unlike the survey, the known list does not depend on the operation mode.
    EXPECT_EQ(masked_aps(d.one(kKnown)), ap_list({kAps[1]}, false));
}

// An associated station as the station list shows it.
struct Station {
    // The fields in the order station_block places them.
    std::string mac, ip, mode, snr, rssi, idle, rate, aid;
};

const std::vector<Station> kStationRows = {
    {"06:34:57:10:01:A1", "192.168.0.101", "11ng", "40", "-48", "2", "130", "1"},
    {"06:34:57:20:02:B2", "192.168.0.102", "11ng", "27", "-61", "14", "65", "2"},
    {"06:34:57:30:03:C3", "192.168.0.103", "11bg", "18", "-70", "40", "24", "3"},
};

// The BSSID keeps its dashes here; the channel is the automatic one.
std::string station_block(const Station& s)
{
    // The SSID stored as "Home&nbsp;Net" shows decoded as "Home Net". Association time, sequence
    // numbers and byte counts are "#" to match masking.
    return "\n" + s.mac + "\nmacaddress          " + s.mac + "\nclientipaddr        " + s.ip +
           "\nassociationtime     #\nclientwirelessmode  " + s.mode +
           "\nassociatedssid      Home Net\n"
           "associatedbssid     02-4C-58-12-34-57\n"
           "clientchannelwidth  20MHz\n"
           "associatedsnr       " +
           s.snr + " dB\nstationstatus       associated\nrssi                " + s.rssi + " dBm\nidle                " +
           s.idle +
           " sec\n"
           "channel             11\n"
           "txdatarate          " +
           s.rate +
           " Mbps\n"
           "state               ASSOC\n"
           "type                STA\n"
           "aid                 " +
           s.aid +
           "\ntxseq               #\n"
           "rxseq               #\n"
           "capability          ESS,WMM\n"
           "cipher              CCMP\n"
           "recvpayloadbytes    #\n"
           "transpayloadbytes   #\n";
}

std::string masked_stations(const std::string& text)
{
    return masked(text, {"associationtime     ", "txseq               ", "rxseq               ", "recvpayloadbytes    ",
                         "transpayloadbytes   "});
}

// Enables vap0 with an entity-form SSID; without it the station list is empty.
const sstest::Settings kProfile = {{sstest::kVap0 + "vapProfileStatus", "1"},
                                   {sstest::kVap0 + "ssid", "Home&nbsp;Net"}};

TEST(StationList, Associated)
{
    Device d;
    d.put(kProfile);
    std::string expected = "detected stationList\n";
    for (const Station& s : kStationRows)
        expected += station_block(s);
    EXPECT_EQ(masked_stations(d.one(kStations)), expected + "\n");
    // Any further word makes the command invalid.
    EXPECT_EQ(d.one(kStations + " x"), "ERROR: enter valid command\n");
    // Nobody associated: the heading alone.
    d.put({{sstest::kVap0 + "vapProfileStatus", "0"}});
    // With the profile off, only the heading and the closing newline remain.
    EXPECT_EQ(d.one(kStations), "detected stationList\n\n");
}

TEST(StationList, TrustedStationsAreNamedNotListed)
{
    Device d;
    d.put(kProfile);
    // Trusting one associated station replaces all three station blocks with a single notice
    // naming it.
    d.put({{sstest::kW + "accessControlMode", "1"}, {sstest::kAcl + "06-34-57-10-01-A1", "1"}});
    EXPECT_EQ(d.one(kStations),
              "detected stationList\n"
              "\thelp:station 06-34-57-10-01-A1 found in trusted station list,check trusted-stationlist\n\n");
}

TEST(TrustedStationList, States)
{
    Device d;
    d.put(kProfile);
    // The trusted list has three states: access control off, on with no entries, and on with
    // entries.
    EXPECT_EQ(d.one(kTrusted), "can not show trusted station-list, macacl-database is disabled\n");
    d.put({{sstest::kW + "accessControlMode", "1"}});
    EXPECT_EQ(d.one(kTrusted), "no trusted station available\n");
    d.put({{sstest::kAcl + "06-34-57-10-01-A1", "1"}, {sstest::kAcl + "00-11-22-33-44-55", "1"}});
    EXPECT_EQ(masked(d.one(kTrusted), {"associationTime     "}), "macAddress          00:11:22:33:44:55\n"
                                                                 "clientIpaddr        0.0.0.0\n"
                                                                 "associationTime     #\n"
                                                                 "clientWirelessMode  -\n"
                                                                 "associatedSsid      -\n"
                                                                 // Every "-" of the BSSID turns into ":", the daemon's
                                                                 // placeholder for none too.
                                                                 "associatedBssid     :\n"
                                                                 "clientChannelWidth  -\n"
                                                                 "stationStatus       disassociated\n"
                                                                 "\n"
                                                                 "macAddress          06:34:57:10:01:A1\n"
                                                                 "clientIpaddr        192.168.0.101\n"
                                                                 "associationTime     #\n"
                                                                 "clientWirelessMode  11ng\n"
                                                                 "associatedSsid      Home Net\n"
                                                                 "associatedBssid     02:4C:58:12:34:57\n"
                                                                 "clientChannelWidth  20MHz\n"
                                                                 "stationStatus       associated\n"
                                                                 "\n");
}

TEST(StationLists, SilentInClientMode)
{
    Device d;
    d.put({{sstest::kW + "accessControlMode", "1"}, {sstest::kAcl + "00-11-22-33-44-55", "1"}});
    // In client mode both station lists print nothing, even with a trusted entry present.
    d.put({{sstest::kW + "apMode", "5"}});
    EXPECT_EQ(d.one(kStations), "");
    EXPECT_EQ(d.one(kTrusted), "");
}

}  // namespace

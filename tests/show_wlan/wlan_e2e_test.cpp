// The wireless listing, its security and bridge blocks and the WMM lines,
// end to end: the real shell against the real daemon in a fresh device root.
// State is set up through the store (as a configured device would have saved
// it); secrets are sealed by the device's own encryption tool.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "device.h"

namespace {

const std::string kW = "system:wlanSettings:wlanSettingTable:wlan0:";
const std::string kVap = "system:vapSettings:vapSettingTable:wlan0:vap";
const std::string kWds = "system:wdsSettings:wdsSettingTable:wlan0:wds";
const std::string kSta = "system:staSettings:staSettingTable:wlan0:sta0:";
const std::string kAcl = "system:accessControlSettings:wlanAccessControlLocalTable:wlan0:";
// The command whose listing the tests check; each run sends it as a shell line ending in a
// newline.
const std::string kShow = "show interface wlan 2.4GHz configuration";

using lxtest::Settings;

// The shared device, and the network name it starts with.
class Device : public lxtest::Device {
public:
    // "Lumbrix-" and the last four hex digits of the radio's address.
    std::string factory_ssid() const
    {
        // Reads the device's info file under the device root, finds the address key with its
        // trailing blank, and takes the 17 characters after it. Characters 12–13 and 15–16 are the
        // last two octets, so 00-1A-2B-4D-5E-6F gives Lumbrix-5E6F.
        const std::string info = root().read("etc/device-info");
        const std::string key = "system:monitor:macAddress:wlan0 ";
        const std::string mac = info.substr(info.find(key) + key.size(), 17);
        return "Lumbrix-" + mac.substr(12, 2) + mac.substr(15, 2);
    }
};

// A masked secret shows one star per character of its plain text: the 12-character key below
// becomes 12 stars.
std::string stars(std::size_t n)
{
    return std::string(n, '*');
}

// ---- expected texts, written from the display's definition ------------------

const std::string kFactoryRadioRows = "\tmode 11ng\n"
                                      "\tradio enabled\n"
                                      "\tapmode ap\n"
                                      "\tpower full\n"
                                      "\tchannel Auto\n"
                                      "\tbeacon-interval 100\n"
                                      "\tfragmentation-length 2346\n"
                                      "\trts-threshold 2347\n"
                                      "\tdtim-interval 1\n"
                                      "\tampdu enabled\n"
                                      "\taggregation-length 65535\n"
                                      "\tmcsrate best\n"
                                      "\tguardinterval auto\n"
                                      "\tchannelwidth 20Mhz\n"
                                      "\trogue-ap-detection disabled\n"
                                      "\trogue-ap-detection-policy mild\n"
                                      "\tmacacl-database disabled\n"
                                      "\ttrusted-mac-address-list:\t\t no mac address added\n"
                                      "\tpreamble auto\n"
                                      "\trifs-transmission disabled\n"
                                      "\tclient-isolation disabled\n"
                                      "\tmax-wireless-clients 64\n"
                                      "\t802.11d enabled\n"
                                      "\tantenna internal\n";

// Profile 1 is the only one enabled from the factory and carries the device's network name. Its
// preshared key shows as 16 stars. The empty WEP rows still print their word followed by a blank.
std::string factory_profile1(const std::string& ssid)
{
    return "\n\tsecurity-profile 1\n"
           "\t\tstatus enabled\n"
           "\t\tssid " +
           ssid +
           "\n"
           "\t\thide-network-name disabled\n"
           "\t\tvlan-id 1\n"
           "\t\tdynamic-vlan disable\n"
           "\t\tvlan-access-control disable\n"
           "\t\tvlan-access-control-policy disable\n"
           "\t\tname profile1\n"
           "\t\tsecurity-separation disable\n"
           "\t\tauthentication wpa2psk\n"
           "\t\tencryption aes\n"
           "\t\tpresharedkey " +
           stars(16) +
           "\n"
           "\t\tkeyno 1\n"
           "\t\twepkeytype 64\n"
           "\t\twep-pass-phrase \n"
           "\t\tkey1 \n"
           "\t\tkey2 \n"
           "\t\tkey3 \n"
           "\t\tkey4 \n"
           "\n";
}

// A profile that is off prints only its heading and one line.
std::string disabled_profile(int n)
{
    return "\n\tsecurity-profile " + std::to_string(n) + "\n\t\tNot enabled\n";
}

const std::string kWmmStatus = "\n\twmm\n\t\twmm-status\t\tenable\n\t\twmm-powersave\t\tdisable\n";
// Per category, the columns are the values of the AP table: the "each value lands in its own
// column" case below puts aifs in the first, cw-max in the third and the burst in the fourth.
const std::string kFactoryWmmAp = "\t\tap-data0-best-effort \t3 \t15 \t63 \t0 \n"
                                  "\t\tap-data1-background \t7 \t15 \t1023 \t0 \n"
                                  "\t\tap-data2-video\t \t1 \t7 \t15 \t3008 \n"
                                  "\t\tap-data3-voice\t \t1 \t3 \t7 \t1504 \n";
const std::string kFactoryWmmStation = "\t\tsta-data0-best-effort \t3 \t15 \t1023 \t0 \n"
                                       "\t\tsta-data1-background \t7 \t15 \t1023 \t0 \n"
                                       "\t\tsta-data2-video\t \t2 \t7 \t15 \t3008 \n"
                                       "\t\tsta-data3-voice\t \t2 \t3 \t7 \t1504 \n";

// The four bridge profiles sit one level deeper than the security profiles, under a single
// wireless-bridge heading.
std::string disabled_bridges()
{
    std::string s = "\twireless-bridge\n";
    for (int n = 1; n <= 4; ++n)
        s += "\t\tsecurity-profile " + std::to_string(n) + "\n\t\t\tNot enabled\n";
    return s;
}

// The order is: heading, radio rows, profile 1, profiles 2 to 8, the WMM status, the AP and
// station tables, a blank line, the bridges and a final newline.
std::string factory_listing(const std::string& ssid)
{
    std::string s = "\ninterface wlan 2.4GHz\n" + kFactoryRadioRows + factory_profile1(ssid);
    for (int n = 2; n <= 8; ++n)
        s += disabled_profile(n);
    return s + kWmmStatus + kFactoryWmmAp + kFactoryWmmStation + "\n" + disabled_bridges() + "\n";
}

// The part of a listing between two markers (the end marker excluded).
std::string between(const std::string& text, const std::string& from, const std::string& to)
{
    // A missing start marker returns a readable "<no …>" text, so the mismatch shows in the test's
    // output. A missing end marker takes the rest of the text. For "AxyB" with markers "A" and
    // "B", a is 0 and b is 3, so the length is 3 − 0 − 1 = 2, giving "xy".
    const auto a = text.find(from);
    if (a == std::string::npos)
        return "<no " + from + ">";
    const auto b = text.find(to, a + from.size());
    return text.substr(a + from.size(), b == std::string::npos ? std::string::npos : b - a - from.size());
}

// ---- the listing -------------------------------------------------------------

TEST(WlanListing, FactorySettingsExactly)
{
    Device d;
    EXPECT_EQ(d.run(kShow + "\n"), factory_listing(d.factory_ssid()));
}

TEST(WlanListing, RadioRowsFollowTheStoredCodesAndTheMode)
{
    // The stored codes and the words they read as in these cases: power 3 is eighth and 4 is
    // minimum; rate 108 is 54Mbps and 11 is 5.5Mbps; preamble 1 is long; policy 5 is moderate and
    // 1 is aggressive; access control 2 is remote, with no trusted list, and 1 is local, listing
    // addresses with colons; client separation 1 is unicast, 2 multicast and 3 enabled; guard
    // interval 400 is short; width 1 is 40Mhz.
    const struct {
        const char* why;
        Settings setup;
        std::string rows;
    } cases[] = {
        {"11bg shows the rate and hides the 11n rows; remote access control has no trusted list",
         {{kW + "operateMode", "1"},
          {kW + "dataRate", "108"},
          {kW + "channel", "6"},
          {kW + "txPower", "3"},
          {kW + "preambleType", "1"},
          {kW + "rogueApDetection", "1"},
          {kW + "rogueApDetectionPolicy", "5"},
          {"system:info802dot1x:authinfo:priRadIpAddr", "192.168.0.5"},
          {kW + "accessControlMode", "2"},
          {kW + "clientSeparation", "1"},
          {kW + "11dSupport", "0"},
          {kW + "antenna", "1"},
          {kW + "maxWirelessClients", "12"}},
         "\tmode 11bg\n\tradio enabled\n\tapmode ap\n\tpower eighth\n\tchannel 6\n\tbeacon-interval 100\n"
         "\tfragmentation-length 2346\n\trts-threshold 2347\n\tdtim-interval 1\n\trate 54Mbps\n"
         "\trogue-ap-detection enabled\n\trogue-ap-detection-policy moderate\n\tmacacl-database remote\n"
         "\tpreamble long\n\tclient-isolation unicast\n\tmax-wireless-clients 12\n\t802.11d disabled\n"
         "\tantenna external\n"},
        {"11ng rows from their own keys, never from a key that contains the row's fragment; local list",
         {{kW + "ampdu", "0"},
          {kW + "ampduAggrLength", "32000"},
          {kW + "mcsRate", "7"},
          {kW + "guardInterval", "400"},
          {kW + "channelWidth", "1"},
          {kW + "rifsTransmission", "1"},
          {kW + "rogueApDetectionPolicy", "1"},
          {kW + "clientSeparation", "3"},
          {kW + "txPower", "4"},
          {kW + "accessControlMode", "1"},
          {kAcl + "00-1A-2B-4D-5E-6F", "1"},
          {kAcl + "02-00-00-00-00-01", "1"},
          {kW + "radioStatus", "0"},
          {kW + "beaconInterval", "250"},
          {kW + "dtimInterval", "3"}},
         "\tmode 11ng\n\tradio disabled\n\tapmode ap\n\tpower minimum\n\tchannel Auto\n\tbeacon-interval 250\n"
         "\tfragmentation-length 2346\n\trts-threshold 2347\n\tdtim-interval 3\n\tampdu disabled\n"
         "\taggregation-length 32000\n\tmcsrate 7\n\tguardinterval short\n\tchannelwidth 40Mhz\n"
         "\trogue-ap-detection disabled\n\trogue-ap-detection-policy aggressive\n\tmacacl-database local\n"
         "\ttrusted-mac-address-list:\t\t00:1A:2B:4D:5E:6F\n\t\t02:00:00:00:00:01\n\tpreamble auto\n"
         "\trifs-transmission enabled\n\tclient-isolation enabled\n\tmax-wireless-clients 64\n"
         "\t802.11d enabled\n\tantenna internal\n"},
        {"11b: rate, preamble and antenna, nothing of 11n",
         {{kW + "operateMode", "0"}, {kW + "dataRate", "11"}, {kW + "clientSeparation", "2"}},
         "\tmode 11b\n\tradio enabled\n\tapmode ap\n\tpower full\n\tchannel Auto\n\tbeacon-interval 100\n"
         "\tfragmentation-length 2346\n\trts-threshold 2347\n\tdtim-interval 1\n\trate 5.5Mbps\n"
         "\trogue-ap-detection disabled\n\trogue-ap-detection-policy mild\n\tmacacl-database disabled\n"
         "\ttrusted-mac-address-list:\t\t no mac address added\n\tpreamble auto\n"
         "\tclient-isolation multicast\n\tmax-wireless-clients 64\n\t802.11d enabled\n\tantenna internal\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // A fresh device for each case, so settings of one case never reach the next. Only the
        // rows between the heading and profile 1 are compared.
        Device d;
        d.put(c.setup);
        EXPECT_EQ(between(d.run(kShow + "\n"), "\ninterface wlan 2.4GHz\n", "\n\tsecurity-profile 1\n"), c.rows);
    }
}

TEST(WlanListing, SecurityProfilesShowWordsAndMaskSecrets)
{
    Device d;
    // 12 characters here, hence stars(12) in profile 2.
    const std::string psk = "s3cret-Pass!";  // 12 characters
    // 26 characters here, hence stars(26) in the key3 row.
    const std::string wep = "0123456789abcdef0123456789";
    // Stored with the entity, 16 characters, but masked as 11 stars, the length of "open sesame"
    // once decoded.
    const std::string phrase = "open&nbsp;sesame";  // entity form of "open sesame"
    // Record vap1 appears as security-profile 2 and vap2 as security-profile 3. Profile 3 sets no
    // name or key, so it shows the default Lumbrix-3 network name and a 16-star key. Here
    // authentication 16 reads wpapsk and 2 reads 802dot1x; encryption 2 reads tkip and 1 reads
    // wep; vlan type 2 reads required.
    d.put({{kVap + "1:vapProfileStatus", "1"},
           {kVap + "1:ssid", "my&nbsp;guest&nbsp;net"},
           {kVap + "1:vapProfileName", "guests"},
           {kVap + "1:hideNetworkName", "1"},
           {kVap + "1:vlanID", "20"},
           {kVap + "1:vlanAccessControl", "1"},
           {kVap + "1:clientSeparation", "2"},
           {kVap + "1:presharedKey", d.seal(psk)},
           {kVap + "1:authenticationType", "16"},
           {kVap + "1:encryption", "2"},
           {"system:info802dot1x:authinfo:priRadIpAddr", "192.168.0.5"},
           {kVap + "2:vapProfileStatus", "1"},
           {kVap + "2:authenticationType", "2"},
           {kVap + "2:encryption", "1"},
           {kVap + "2:vlanType", "2"},
           {kVap + "2:vlanAccessControlPolicy", "1"},
           {kVap + "2:wepKeyType", "128"},
           {kVap + "2:wepKeyNo", "3"},
           {kVap + "2:wepKey3", d.seal(wep)},
           {kVap + "2:wepPassPhrase", d.seal(phrase)}});
    const std::string out = d.run(kShow + "\n");
    // The span from profile 2 up to profile 4 covers exactly the two profiles set up.
    EXPECT_EQ(between(out, "\n\tsecurity-profile 2\n", "\n\tsecurity-profile 4\n"),
              "\t\tstatus enabled\n"
              "\t\tssid my guest net\n"
              "\t\thide-network-name enabled\n"
              "\t\tvlan-id 20\n"
              "\t\tdynamic-vlan disable\n"
              "\t\tvlan-access-control enable\n"
              "\t\tvlan-access-control-policy disable\n"
              "\t\tname guests\n"
              "\t\tsecurity-separation multicast\n"
              "\t\tauthentication wpapsk\n"
              "\t\tencryption tkip\n"
              "\t\tpresharedkey " +
                  stars(12) +
                  "\n"
                  "\t\tkeyno 1\n"
                  "\t\twepkeytype 64\n"
                  "\t\twep-pass-phrase \n\t\tkey1 \n\t\tkey2 \n\t\tkey3 \n\t\tkey4 \n"
                  "\n"
                  "\n\tsecurity-profile 3\n"
                  "\t\tstatus enabled\n"
                  "\t\tssid Lumbrix-3\n"
                  "\t\thide-network-name disabled\n"
                  "\t\tvlan-id 1\n"
                  "\t\tdynamic-vlan required\n"
                  "\t\tvlan-access-control disable\n"
                  "\t\tvlan-access-control-policy enable\n"
                  "\t\tname profile3\n"
                  "\t\tsecurity-separation disable\n"
                  "\t\tauthentication 802dot1x\n"
                  "\t\tencryption wep\n"
                  "\t\tpresharedkey " +
                  stars(16) +
                  "\n"
                  "\t\tkeyno 3\n"
                  "\t\twepkeytype 128\n"
                  "\t\twep-pass-phrase " +
                  stars(11) +
                  "\n"
                  "\t\tkey1 \n\t\tkey2 \n\t\tkey3 " +
                  stars(26) +
                  "\n\t\tkey4 \n"
                  "\n");
    // No plain secret may appear anywhere in the listing, nor a fragment of the decoded pass
    // phrase.
    for (const std::string& secret : {psk, wep, std::string("sesame")})
        EXPECT_EQ(out.find(secret), std::string::npos) << secret;
}

TEST(WlanListing, BridgeBlocksShowOnlyOutsideThePlainApMode)
{
    // Record wds0 is bridge 1. With ap mode 0 the bridge shows as not enabled even though its
    // status is 1. Under p2p-ap (mode 2) its fields appear: the name is decoded, the remote
    // address keeps its dashes, and "bridgekey1" (10 characters) becomes 10 stars.
    const struct {
        const char* why;
        std::string ap_mode;
        std::string block;  // of bridge 1
    } cases[] = {
        {"an enabled bridge in ap mode is not in use", "0", "\t\t\tNot enabled\n"},
        {"p2p-ap shows the bridge's words: 2 is wpapsk here, 64 is hex64", "2",
         "\t\t\tstatus enable\n\t\t\tname uplink to hall\n\t\t\tremote-mac 00-11-22-33-44-55\n"
         "\t\t\tauthentication wpapsk\n\t\t\tencryption tkip\n\t\t\twepkeytype hex64\n"
         "\t\t\tpresharedkey " +
             stars(10) + "\n\t\t\twepkey \n\t\t\twep-pass-phrase \n\t\t\t \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Device d;
        d.put({{kW + "apMode", c.ap_mode},
               {kWds + "0:wdsProfileStatus", "1"},
               {kWds + "0:wdsProfileName", "uplink&nbsp;to&nbsp;hall"},
               {kWds + "0:remoteMacAddress", "00-11-22-33-44-55"},
               {kWds + "0:wdsAuthenticationtype", "2"},
               {kWds + "0:wdsEncryption", "2"},
               {kWds + "0:wdsPresharedkey", d.seal("bridgekey1")}});
        const std::string out = d.run(kShow + "\n");
        // The block ends where bridge 2 begins, so only bridge 1's lines are compared.
        EXPECT_EQ(between(out, "\twireless-bridge\n\t\tsecurity-profile 1\n", "\t\tsecurity-profile 2\n"), c.block);
        EXPECT_EQ(out.find("bridgekey1"), std::string::npos);
    }
}

TEST(WlanListing, ClientModeShowsTheStationProfileAlone)
{
    Device d;
    // In client mode (ap mode 5) the station profile takes the place of the security profiles and
    // the bridges. The WMM status stays, but both WMM tables are left out. Authentication 32 reads
    // wpa2psk and encryption 4 reads aes; "client-key" is 10 characters, hence 10 stars.
    d.put({{kW + "apMode", "5"},
           {kSta + "ssid", "home&nbsp;ap"},
           {kSta + "macClone", "1"},
           {kSta + "macCloneAddr", "00-1A-2B-4D-5E-6F"},
           {kSta + "authenticationType", "32"},
           {kSta + "encryption", "4"},
           {kSta + "presharedKey", d.seal("client-key")}});
    std::string rows = kFactoryRadioRows;
    // 9 is the length of "apmode ap"; every other radio row is the factory one.
    rows.replace(rows.find("apmode ap"), 9, "apmode client");
    EXPECT_EQ(d.run(kShow + "\n"), "\ninterface wlan 2.4GHz\n" + rows +
                                       "\n\tstation-profile 1\n"
                                       "\t\tssid home ap\n"
                                       "\t\tmacclone enabled\n"
                                       "\t\tmacclone-address 00:1A:2B:4D:5E:6F\n"
                                       "\t\tdynamic-vlan \n"
                                       "\t\tvlan-access-control \n"
                                       "\t\tvlan-access-control-policy \n"
                                       "\t\tauthentication wpa2psk\n"
                                       "\t\tencryption aes\n"
                                       "\t\tpresharedkey " +
                                       stars(10) +
                                       "\n"
                                       "\t\tkeyno 1\n"
                                       "\t\twepkeytype 64\n"
                                       "\t\twep-pass-phrase \n\t\tkey1 \n\t\tkey2 \n\t\tkey3 \n\t\tkey4 \n"
                                       "\n" +
                                       kWmmStatus + "\n\n");
}

// ---- the file and pipe forms -------------------------------------------------

TEST(WlanListing, FileAndPipeForms)
{
    // One device serves all cases. Each file is read right after the case that writes it, so a
    // later case overwriting the same path does no harm.
    Device d;
    const std::string listing = factory_listing(d.factory_ssid());
    const struct {
        const char* why;
        std::string tail;      // after the command's words
        std::string terminal;  // what the operator sees
        std::string file;      // under the device root; "" for none
    } cases[] = {
        {"the whole listing goes to the file, nothing to the terminal", " > /tmp/wlan.txt", "", "tmp/wlan.txt"},
        {"the command runs on the finished file", " > /tmp/wlan.txt | cat", listing, "tmp/wlan.txt"},
        {"a command written against the bar keeps its first letter", " > /tmp/wlan.txt |cat", listing,
         "tmp/wlan.txt"},
        {"a pipe without a file runs nothing", " | cat", listing, ""},
        {"a file that cannot be made leaves the listing on the terminal", " > /no/such/dir/w.txt",
         "unable to open file\n" + listing, ""},
        {"a device path never climbs above the device's /", " > /../../tmp/up.txt", "", "tmp/up.txt"},
        {"a relative name is taken from the menu directory", " > rel.txt", "", "home/cli/menu/rel.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // With "> file | cat" the terminal shows the listing as cat prints it from the finished
        // file. A "/../.." path lands at /tmp under the device root. A relative name lands in
        // home/cli/menu.
        EXPECT_EQ(d.run(kShow + c.tail + "\n"), c.terminal);
        if (!c.file.empty()) {
            EXPECT_EQ(d.root().read(c.file), listing);
        }
    }
    // A ">" alone names no file, nor does ">name" written together: the
    // system's reason, then the listing; no file is made and no command run.
    for (const char* tail : {" >", " >/tmp/joined.txt", " >/tmp/joined.txt | cat"}) {
        SCOPED_TRACE(tail);
        // The output must be longer than the listing, and whatever comes before the listing must
        // be exactly one line, its only newline being its last character.
        const std::string out = d.run(kShow + tail + "\n");
        ASSERT_GT(out.size(), listing.size());
        const std::string reason = out.substr(0, out.size() - listing.size());
        EXPECT_EQ(out.substr(reason.size()), listing);
        EXPECT_EQ(reason.find('\n'), reason.size() - 1) << reason;
        // None of the earlier cases uses this name, so any file found here was made by one of
        // these three forms.
        EXPECT_FALSE(std::filesystem::exists(d.root().file("tmp/joined.txt")));
    }
}

TEST(WlanListing, AFileOutsideTheDeviceRootIsNeverWritten)
{
    Device d;
    const std::string listing = factory_listing(d.factory_ssid());
    // The menu directory is three levels below the root: four climbs leave it.
    const std::filesystem::path root(d.root().file(""));
    const std::string outside = root.parent_path().parent_path().string() + "/" +
                                root.parent_path().filename().string() + "-outside.txt";
    const std::string name = "../../../../" + std::filesystem::path(outside).filename().string();
    // The refused file leaves the listing on the terminal once, with no command output added.
    EXPECT_EQ(d.run(kShow + " > " + name + " | cat\n"), "unable to open file\n" + listing);
    EXPECT_FALSE(std::filesystem::exists(outside)) << outside;
    // Removes the file in case it was made, so a later run does not find a leftover.
    std::filesystem::remove(outside);
}

TEST(WlanListing, WithoutTheDaemonTheListingStopsAtItsHeading)
{
    Device d;
    d.daemon().stop();
    // Both commands run in one shell session. The first goes to a file, the second to the
    // terminal.
    const std::string out = d.run(kShow + " > /tmp/wlan.txt\n" + kShow + "\n");
    // Each run names the failure and the shell goes on to the next line.
    const std::string failure = "error: YOU_SHOULD_NOT_SEE_THIS_ERROR_CODE \n";
    // The heading is written before the store is read: the redirected run puts its failure on the
    // terminal, and the plain run prints the heading and then the failure.
    EXPECT_EQ(out, failure + "\ninterface wlan 2.4GHz\n" + failure);
    EXPECT_EQ(d.root().read("tmp/wlan.txt"), "\ninterface wlan 2.4GHz\n");
}

// ---- the WMM commands --------------------------------------------------------

TEST(WmmCommands, PrintTheFourCategories)
{
    // Table rows 1 to 4 are categories data0 to data3: AP row 3 changes the video line, station
    // row 4 the voice line and station row 1 the best-effort line.
    const std::string ap = "system:wmmSettings:wmmApEdcaSettingTable:wlan0:";
    const std::string sta = "system:wmmSettings:wmmStaEdcaSettingTable:wlan0:";
    lxtest::run_case_rows<Device>({
        {"factory AP parameters", {}, "show interface wlan 2.4GHz wmm ap", kFactoryWmmAp, {}},
        {"factory station parameters", {}, "show interface wlan 2.4GHz wmm station", kFactoryWmmStation, {}},
        {"each value lands in its own column",
         {{ap + "3:wmmApEdcaAifs", "2"}, {ap + "3:wmmApEdcaCwMax", "31"}, {ap + "3:wmmApEdcaMaxBurst", "4096"}},
         "show interface wlan 2.4GHz wmm ap",
         "\t\tap-data0-best-effort \t3 \t15 \t63 \t0 \n\t\tap-data1-background \t7 \t15 \t1023 \t0 \n"
         "\t\tap-data2-video\t \t2 \t7 \t31 \t4096 \n\t\tap-data3-voice\t \t1 \t3 \t7 \t1504 \n",
         {}},
        {"the station's limit column",
         {{sta + "4:wmmStaEdcaTxopLimit", "0"}, {sta + "1:wmmStaEdcaCwMin", "7"}},
         "show interface wlan 2.4GHz wmm station",
         "\t\tsta-data0-best-effort \t3 \t7 \t1023 \t0 \n\t\tsta-data1-background \t7 \t15 \t1023 \t0 \n"
         "\t\tsta-data2-video\t \t2 \t7 \t15 \t3008 \n\t\tsta-data3-voice\t \t2 \t3 \t7 \t0 \n",
         {}},
        {"nothing in client mode", {{kW + "apMode", "5"}}, "show interface wlan 2.4GHz wmm ap", "", {}},
    });
}

}  // namespace

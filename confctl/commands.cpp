// The key-to-command table and the planner that walks it. The planner keeps
// a model of the device as the batch runs (`state`): a line is written where
// the target differs from it, and the model follows each line, including
// what a command changes besides its own key (a new country resets the
// radio, a new wireless mode moves the channel, rate and WMM limits). The
// shell's gates shape the order: a setting that needs the radio, a
// profile, syslog, SNMP or NTP switched on gets it switched on first and
// off again at the end of its section.
#include "commands.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <span>

#include "codec.h"
#include "config/tables.h"
#include "tokens.h"

namespace confctl {

namespace {

// typed() goes from a stored code to its word by the first entry whose code matches; switch_on and
// restore do the same for the code they want to write.
struct Word {
    std::string_view word;  // what the operator types
    std::string_view code;  // what the store keeps
};

// The default words of a Need: switching on writes "enable", the word of the default code "1", and
// setting a gate back off writes "disable".
constexpr Word kOnOff[] = {{"enable", "1"}, {"disable", "0"}};
// kEleven uses this table with code "2", so switching the mode for the 11n settings writes "mode
// 11ng".
constexpr Word kModes[] = {{"11b", "0"}, {"11bg", "1"}, {"11ng", "2"}};
constexpr Word kApModes[] = {{"ap", "0"},   {"p2p", "1"},     {"p2p-ap", "2"},
                             {"p2mp", "4"}, {"p2mp-ap", "3"}, {"client", "5"}};
constexpr Word kWidths[] = {{"20", "0"}, {"40", "1"}, {"dynamic", "2"}};
constexpr Word kRates[] = {{"best", "0"},    {"1Mbps", "2"},   {"2Mbps", "4"},   {"5.5Mbps", "11"}, {"6Mbps", "12"},
                           {"9Mbps", "18"},  {"11Mbps", "22"}, {"12Mbps", "24"}, {"18Mbps", "36"},  {"24Mbps", "48"},
                           {"36Mbps", "72"}, {"48Mbps", "96"}, {"54Mbps", "108"}};
constexpr Word kMcs[] = {{"auto", "99"}, {"0", "0"},   {"1", "1"},   {"2", "2"},   {"3", "3"},  {"4", "4"},
                         {"5", "5"},     {"6", "6"},   {"7", "7"},   {"8", "8"},   {"9", "9"},  {"10", "10"},
                         {"11", "11"},   {"12", "12"}, {"13", "13"}, {"14", "14"}, {"15", "15"}};
constexpr Word kPreambles[] = {{"auto", "0"}, {"long", "1"}};
constexpr Word kPowers[] = {{"full", "0"}, {"half", "1"}, {"quarter", "2"}, {"eighth", "3"}, {"minimum", "4"}};
constexpr Word kGuards[] = {{"auto", "0"}, {"long", "800"}};
constexpr Word kRogue[] = {{"mild", "10"}, {"moderate", "5"}, {"aggressive", "1"}};
// Used both for the radio's client isolation and for each security profile's separation.
constexpr Word kIsolation[] = {{"disable", "0"}, {"unicast", "1"}, {"multicast", "2"}, {"enable", "3"}};
constexpr Word kAcl[] = {{"disable", "0"}, {"local", "1"}, {"remote", "2"}};
constexpr Word kAntennas[] = {{"internal", "0"}, {"external", "1"}};
constexpr Word kAuth[] = {{"open", "0"},    {"shared", "1"},   {"802dot1x", "2"},
                          {"wpa", "4"},     {"wpa2", "8"},     {"wpaORwpa2", "12"},
                          {"wpapsk", "16"}, {"wpa2psk", "32"}, {"wpapskORwpa2psk", "48"}};
constexpr Word kEncryptions[] = {{"none", "0"}, {"wep", "1"}, {"tkip", "2"}, {"aes", "4"}, {"tkipORaes", "6"}};
constexpr Word kBridgeAuth[] = {{"open", "0"}, {"wpapsk", "2"}, {"wpa2psk", "4"}};
constexpr Word kKeyTypes[] = {{"64", "64"}, {"128", "128"}, {"152", "152"}};
constexpr Word kVlanTypes[] = {{"disable", "0"}, {"optional", "1"}, {"required", "2"}};
constexpr Word kKeyNo[] = {{"1", "1"}, {"2", "2"}, {"3", "3"}, {"4", "4"}};

// How typed() turns a row's stored value into the words after its command; a kind that yields
// nothing makes the row a "no command gives" comment, while secrets go through secret_row instead.
enum class Kind {
    words,     // one word of `words`
    number,    // the stored text as typed
    text,      // entity form, typed decoded
    country,   // name from the shell's country table
    timezone,  // name from the shell's time-zone table
    lease,     // seconds, typed as days hours minutes
    secret,    // sealed by the shell: only its own command restores it
    numbers,   // the values of `keys` as typed, blank-separated
    mac,       // stored with "-", typed with ":"
};

// A setting a command needs at a value while it runs (a switch on, an 11n
// mode), and the command that sets it.
struct Need {
    // key and command may hold "{i}" and "{n}"; switch_on and restore expand them with the
    // section's index. An empty key means the row needs nothing.
    std::string_view key = {}, command = {};
    // The value switched to. Its word is looked up in `words`, so a code with no word there writes
    // no line, while the model still records it.
    std::string_view code = "1";
    std::span<const Word> words = kOnOff;
    // A current value equal to it leaves the setting alone, and nothing is restored for it later.
    std::string_view also = {};  // another value that serves as well
};

// A row with `keys` writes all of them on one line in their order, and the first stands for the
// row; otherwise `key` alone is used. The line is written only when the target holds that first
// key and some key differs from the model.
struct Row {
    std::string_view key;      // "{i}": profile, bridge or category index
    std::string_view command;  // "{n}": the index as the operator counts
    Kind kind;
    // Only read for Kind::words; the other kinds leave it empty.
    std::span<const Word> words = {};
    std::array<std::string_view, 4> keys = {};  // every key of a multi-value command
    // Switched on just before this row's line and set back to the target's value at the end of the
    // section.
    Need needs = {};
    // A secret the command works from (the WEP key type from the pass
    // phrase): without it the line cannot run.
    std::string_view from_secret = {};
};

// A section: one menu, its rows in the order they are written, and the
// switch its gated rows need on while they run.
struct Section {
    // May hold "{n}"; expanded into the comment line above the section's commands, e.g.
    // "security-profile 3" for index 2.
    std::string_view title;
    // The planner runs the section once for each index from 0 to count - 1; the lists marker has
    // 0, so only lists() runs at its place.
    int count;              // 1, or the number of profiles
    std::string_view gate;  // key that must be "1" for the other rows; "" for none
    // With the gate key it forms a Need that has the default code "1" and the on/off words.
    std::string_view gate_command;
    std::vector<Row> rows;
    std::string_view note = {};  // a second comment line under the title
};

// The prefix of the radio's keys: the followers of a new country are stored under it, and apply()
// and switch_on compare against it to find the wireless mode key.
constexpr std::string_view kWlan = "system:wlanSettings:wlanSettingTable:wlan0:";
// The settings of the 11n modes are taken only in one of them.
constexpr Need kEleven{"system:wlanSettings:wlanSettingTable:wlan0:operateMode", "config interface wlan 2.4GHz mode",
                       "2", kModes, "4"};
// Builds keys by string-literal concatenation; VAP and WDS keys keep "{i}" for expand(). They are
// undefined again after sections().
#define WLAN(k) "system:wlanSettings:wlanSettingTable:wlan0:" k
#define VAP(k) "system:vapSettings:vapSettingTable:wlan0:vap{i}:" k
#define STA(k) "system:staSettings:staSettingTable:wlan0:sta0:" k
#define WDS(k) "system:wdsSettings:wdsSettingTable:wlan0:wds{i}:" k
#define IF "config interface wlan 2.4GHz "

// A title with no rows that marks where in the section order the MAC lists are written.
constexpr std::string_view kListsHere = "lists";

// Built on first call and kept for the process. The order of sections, and of rows inside each, is
// the order in which lines appear in the plan, and that order carries the dependencies that the
// comments inside explain.
const std::vector<Section>& sections()
{
    static const std::vector<Section> kSections = {
        {"system",
         1,
         {},
         {},
         {
             {"system:basicSettings:apName", "config apname", Kind::number},
             {"system:basicSettings:sysCountryRegion", "config country", Kind::country},
             {"system:basicSettings:spanTreeStatus", "config spanning-tree", Kind::words, kOnOff},
             {"system:httpRedirectSettings:httpRedirectURL",
              "config http-redirect-url",
              Kind::number,
              {},
              {},
              {"system:httpRedirectSettings:httpRedirectStatus", "config http-redirect"}},
             {"system:httpRedirectSettings:httpRedirectStatus", "config http-redirect", Kind::words, kOnOff},
             {"system:basicSettings:adminPasswd", "password", Kind::secret},
         }},
        {"config ip",
         1,
         {},
         {},
         {
             {"system:basicSettings:ipAddr",
              "config ip address",
              Kind::numbers,
              {},
              {"system:basicSettings:ipAddr", "system:basicSettings:netmaskAddr"}},
             {"system:basicSettings:gatewayAddr", "config ip default-gateway", Kind::number},
             {"system:basicSettings:priDnsAddr",
              "config ip dns-server",
              Kind::numbers,
              {},
              {"system:basicSettings:priDnsAddr", "system:basicSettings:sndDnsAddr"}},
             {"system:basicSettings:dhcpClientStatus", "config ip dhcp-client", Kind::words, kOnOff},
             {"system:basicSettings:networkIntegralityCheck", "config ip network-integrity-check", Kind::words, kOnOff},
             {"system:basicSettings:igmpSnooping", "config ip snooping igmp-snooping", Kind::words, kOnOff},
         }},
        {"config vlan",
         1,
         {},
         {},
         {
             {"system:basicSettings:managementVlanID", "config vlan management-vlan", Kind::number},
             {"system:basicSettings:untaggedVlanID", "config vlan untagged-vlan", Kind::number},
             {"system:basicSettings:untaggedVlanStatus", "config vlan untagged-vlan-status", Kind::words, kOnOff},
         }},
        {"config dhcp",
         1,
         {},
         {},
         {
             {"system:dhcpsSettings:dhcpsIpStart",
              "config dhcp ip-address",
              Kind::numbers,
              {},
              {"system:dhcpsSettings:dhcpsIpStart", "system:dhcpsSettings:dhcpsIpEnd"}},
             {"system:dhcpsSettings:dhcpsNetMask", "config dhcp subnet-mask", Kind::number},
             {"system:dhcpsSettings:dhcpsGateway", "config dhcp gateway", Kind::number},
             {"system:dhcpsSettings:dhcpsPriDns",
              "config dhcp dns-server",
              Kind::numbers,
              {},
              {"system:dhcpsSettings:dhcpsPriDns", "system:dhcpsSettings:dhcpsSndDns"}},
             {"system:dhcpsSettings:dhcpsPriWins",
              "config dhcp wins-server",
              Kind::numbers,
              {},
              {"system:dhcpsSettings:dhcpsPriWins", "system:dhcpsSettings:dhcpsSndWins"}},
             {"system:dhcpsSettings:dhcpsLeaseTime", "config dhcp lease-time", Kind::lease},
             {"system:dhcpsSettings:dhcpsVlanId", "config dhcp vlan-id", Kind::number},
             // Last: the server starts only on a pool that fits the address.
             {"system:dhcpsSettings:dhcpServerStatus", "config dhcp status", Kind::words, kOnOff},
         }},
        {"config log",
         1,
         "system:logSettings:syslogStatus",
         "config log syslog-status",
         {
             {"system:logSettings:syslogSrvIp", "config log syslog-server-ip", Kind::number},
             {"system:logSettings:syslogSrvPort", "config log syslog-server-port", Kind::number},
         }},
        {"config time",
         1,
         "system:timeSettings:ntpClientStatus",
         "config time ntp-client",
         {
             {"system:timeSettings:timeZone", "config time time-zone", Kind::timezone},
             {"system:timeSettings:ntpAddr",
              "config time ntp-server",
              Kind::number,
              {},
              {},
              {"system:timeSettings:customNtpServer", "config time custom-ntp-server"}},
             {"system:timeSettings:customNtpServer", "config time custom-ntp-server", Kind::words, kOnOff},
             {"system:timeSettings:daylightSaving", "config time daylightsaving", Kind::words, kOnOff},
         }},
        {"config remote",
         1,
         {},
         {},
         {
             {"system:remoteSettings:sshStatus", "config remote ssh", Kind::words, kOnOff},
             {"system:remoteSettings:telnetStatus", "config remote telnet", Kind::words, kOnOff},
         }},
        {"config snmp",
         1,
         "system:remoteSettings:snmpStatus",
         "config snmp snmp-status",
         {
             {"system:remoteSettings:trapServerIP", "config snmp trap-server", Kind::number},
             {"system:remoteSettings:trapPort", "config snmp trap-port", Kind::number},
             {"system:remoteSettings:trapServerCommunity", "config snmp trap-community", Kind::secret},
             {"system:remoteSettings:readOnlyCommunity", "config snmp read-community", Kind::secret},
             {"system:remoteSettings:readWriteCommunity", "config snmp write-community", Kind::secret},
         }},
        {"config radius",
         1,
         {},
         {},
         {
             {"system:info802dot1x:authinfo:priRadIpAddr", "config radius authentication-server-primary", Kind::number},
             {"system:info802dot1x:authinfo:priRadPort", "config radius authentication-server-primary-port",
              Kind::number},
             {"system:info802dot1x:authinfo:priRadSharedSecret",
              "config radius authentication-server-primary-sharedsecret", Kind::secret},
             {"system:info802dot1x:authinfo:sndRadIpAddr", "config radius authentication-server-secondary",
              Kind::number},
             {"system:info802dot1x:authinfo:sndRadPort", "config radius authentication-server-secondary-port",
              Kind::number},
             {"system:info802dot1x:authinfo:sndRadSharedSecret",
              "config radius authentication-server-secondary-sharedsecret", Kind::secret},
             {"system:info802dot1x:accntinfo:priAcntIpAddr", "config radius accounting-server-primary", Kind::number},
             {"system:info802dot1x:accntinfo:priAcntPort", "config radius accounting-server-primary-port",
              Kind::number},
             {"system:info802dot1x:accntinfo:priAcntSharedSecret",
              "config radius accounting-server-primary-sharedsecret", Kind::secret},
             {"system:info802dot1x:accntinfo:sndAcntIpAddr", "config radius accounting-server-secondary", Kind::number},
             {"system:info802dot1x:accntinfo:sndAcntPort", "config radius accounting-server-secondary-port",
              Kind::number},
             {"system:info802dot1x:accntinfo:sndAcntSharedSecret",
              "config radius accounting-server-secondary-sharedsecret", Kind::secret},
             {"system:info802dot1x:authSetting:reauthTime", "config radius reauthentication-time", Kind::number},
             {"system:info802dot1x:authSetting:wpaGroupKeyUpdateCondition", "config radius update-global-key",
              Kind::words, kOnOff},
             {"system:info802dot1x:authSetting:wpaGroupKeyUpdateIntervalSecond",
              "config radius update-global-key-interval", Kind::number},
         }},
        {"config interface wlan 2.4GHz",
         1,
         WLAN("radioStatus"),
         IF "radio",
         {
             // The 11n-only settings come before the wireless mode, while the
             // mode is still one that takes them.
             {WLAN("guardInterval"), IF "guardinterval", Kind::words, kGuards, {}, kEleven},
             {WLAN("rifsTransmission"), IF "rifs-transmission", Kind::words, kOnOff, {}, kEleven},
             {WLAN("ampdu"), IF "ampdu", Kind::words, kOnOff, {}, kEleven},
             {WLAN("ampduAggrLength"), IF "aggregation-length", Kind::number},
             {WLAN("channelWidth"), IF "channelwidth", Kind::words, kWidths, {}, kEleven},
             {WLAN("mcsRate"), IF "mcsrate", Kind::words, kMcs},
             {WLAN("operateMode"), IF "mode", Kind::words, kModes},
             {WLAN("channel"), IF "channel", Kind::number},
             {WLAN("dataRate"), IF "rate", Kind::words, kRates},
             {WLAN("beaconInterval"), IF "beacon-interval", Kind::number},
             {WLAN("11dSupport"), IF "11dSupport", Kind::words, kOnOff},
             {WLAN("rtsThreshold"), IF "rts-threshold", Kind::number},
             {WLAN("fragLength"), IF "fragmentation-length", Kind::number},
             {WLAN("dtimInterval"), IF "dtim-interval", Kind::number},
             {WLAN("preambleType"), IF "preamble", Kind::words, kPreambles},
             {WLAN("txPower"), IF "power", Kind::words, kPowers},
             {WLAN("clientSeparation"), IF "client-isolation", Kind::words, kIsolation},
             {WLAN("maxWirelessClients"), IF "max-wireless-clients", Kind::number},
             {WLAN("antenna"), IF "antenna", Kind::words, kAntennas},
             {WLAN("rogueApDetection"), IF "rogue-ap-detection", Kind::words, kOnOff},
             {WLAN("rogueApDetectionPolicy"),
              IF "rogue-ap-detection-policy",
              Kind::words,
              kRogue,
              {},
              {WLAN("rogueApDetection"), IF "rogue-ap-detection"}},
         }},
        // The local MAC list is filled while the list is not remote; the
        // database choice comes after it, before the profiles' dynamic VLANs
        // that may need it remote.
        {kListsHere, 0, {}, {}, {}},
        {"config interface wlan 2.4GHz macacl-database",
         1,
         WLAN("radioStatus"),
         IF "radio",
         {
             {WLAN("accessControlMode"), IF "macacl-database", Kind::words, kAcl},
         }},
        {"config interface wlan 2.4GHz wmm",
         1,
         WLAN("radioStatus"),
         IF "radio",
         {
             {WLAN("wmmSupport"), IF "wmm support", Kind::words, kOnOff},
             {WLAN("uapsdStatus"), IF "wmm powersave", Kind::words, kOnOff, {}, {WLAN("wmmSupport"), IF "wmm support"}},
             {"system:wmmSettings:wmmApEdcaSettingTable:wlan0:1:wmmApEdcaAifs",
              IF "wmm ap-data0-best-effort",
              Kind::numbers,
              {},
              {"system:wmmSettings:wmmApEdcaSettingTable:wlan0:1:wmmApEdcaAifs",
               "system:wmmSettings:wmmApEdcaSettingTable:wlan0:1:wmmApEdcaCwMin",
               "system:wmmSettings:wmmApEdcaSettingTable:wlan0:1:wmmApEdcaCwMax",
               "system:wmmSettings:wmmApEdcaSettingTable:wlan0:1:wmmApEdcaMaxBurst"},
              {WLAN("wmmSupport"), IF "wmm support"}},
             {"system:wmmSettings:wmmApEdcaSettingTable:wlan0:2:wmmApEdcaAifs",
              IF "wmm ap-data1-background",
              Kind::numbers,
              {},
              {"system:wmmSettings:wmmApEdcaSettingTable:wlan0:2:wmmApEdcaAifs",
               "system:wmmSettings:wmmApEdcaSettingTable:wlan0:2:wmmApEdcaCwMin",
               "system:wmmSettings:wmmApEdcaSettingTable:wlan0:2:wmmApEdcaCwMax",
               "system:wmmSettings:wmmApEdcaSettingTable:wlan0:2:wmmApEdcaMaxBurst"},
              {WLAN("wmmSupport"), IF "wmm support"}},
             {"system:wmmSettings:wmmApEdcaSettingTable:wlan0:3:wmmApEdcaAifs",
              IF "wmm ap-data2-video",
              Kind::numbers,
              {},
              {"system:wmmSettings:wmmApEdcaSettingTable:wlan0:3:wmmApEdcaAifs",
               "system:wmmSettings:wmmApEdcaSettingTable:wlan0:3:wmmApEdcaCwMin",
               "system:wmmSettings:wmmApEdcaSettingTable:wlan0:3:wmmApEdcaCwMax",
               "system:wmmSettings:wmmApEdcaSettingTable:wlan0:3:wmmApEdcaMaxBurst"},
              {WLAN("wmmSupport"), IF "wmm support"}},
             {"system:wmmSettings:wmmApEdcaSettingTable:wlan0:4:wmmApEdcaAifs",
              IF "wmm ap-data3-voice",
              Kind::numbers,
              {},
              {"system:wmmSettings:wmmApEdcaSettingTable:wlan0:4:wmmApEdcaAifs",
               "system:wmmSettings:wmmApEdcaSettingTable:wlan0:4:wmmApEdcaCwMin",
               "system:wmmSettings:wmmApEdcaSettingTable:wlan0:4:wmmApEdcaCwMax",
               "system:wmmSettings:wmmApEdcaSettingTable:wlan0:4:wmmApEdcaMaxBurst"},
              {WLAN("wmmSupport"), IF "wmm support"}},
             {"system:wmmSettings:wmmStaEdcaSettingTable:wlan0:1:wmmStaEdcaAifs",
              IF "wmm station-data0-best-effort",
              Kind::numbers,
              {},
              {"system:wmmSettings:wmmStaEdcaSettingTable:wlan0:1:wmmStaEdcaAifs",
               "system:wmmSettings:wmmStaEdcaSettingTable:wlan0:1:wmmStaEdcaCwMin",
               "system:wmmSettings:wmmStaEdcaSettingTable:wlan0:1:wmmStaEdcaCwMax",
               "system:wmmSettings:wmmStaEdcaSettingTable:wlan0:1:wmmStaEdcaTxopLimit"},
              {WLAN("wmmSupport"), IF "wmm support"}},
             {"system:wmmSettings:wmmStaEdcaSettingTable:wlan0:2:wmmStaEdcaAifs",
              IF "wmm station-data1-background",
              Kind::numbers,
              {},
              {"system:wmmSettings:wmmStaEdcaSettingTable:wlan0:2:wmmStaEdcaAifs",
               "system:wmmSettings:wmmStaEdcaSettingTable:wlan0:2:wmmStaEdcaCwMin",
               "system:wmmSettings:wmmStaEdcaSettingTable:wlan0:2:wmmStaEdcaCwMax",
               "system:wmmSettings:wmmStaEdcaSettingTable:wlan0:2:wmmStaEdcaTxopLimit"},
              {WLAN("wmmSupport"), IF "wmm support"}},
             {"system:wmmSettings:wmmStaEdcaSettingTable:wlan0:3:wmmStaEdcaAifs",
              IF "wmm station-data2-video",
              Kind::numbers,
              {},
              {"system:wmmSettings:wmmStaEdcaSettingTable:wlan0:3:wmmStaEdcaAifs",
               "system:wmmSettings:wmmStaEdcaSettingTable:wlan0:3:wmmStaEdcaCwMin",
               "system:wmmSettings:wmmStaEdcaSettingTable:wlan0:3:wmmStaEdcaCwMax",
               "system:wmmSettings:wmmStaEdcaSettingTable:wlan0:3:wmmStaEdcaTxopLimit"},
              {WLAN("wmmSupport"), IF "wmm support"}},
             {"system:wmmSettings:wmmStaEdcaSettingTable:wlan0:4:wmmStaEdcaAifs",
              IF "wmm station-data3-voice",
              Kind::numbers,
              {},
              {"system:wmmSettings:wmmStaEdcaSettingTable:wlan0:4:wmmStaEdcaAifs",
               "system:wmmSettings:wmmStaEdcaSettingTable:wlan0:4:wmmStaEdcaCwMin",
               "system:wmmSettings:wmmStaEdcaSettingTable:wlan0:4:wmmStaEdcaCwMax",
               "system:wmmSettings:wmmStaEdcaSettingTable:wlan0:4:wmmStaEdcaTxopLimit"},
              {WLAN("wmmSupport"), IF "wmm support"}},
         }},
        {"config interface wlan 2.4GHz security-profile {n}",
         8,
         VAP("vapProfileStatus"),
         IF "security-profile {n} status",
         {
             {VAP("vapProfileName"), IF "security-profile {n} name", Kind::text},
             {VAP("ssid"), IF "security-profile {n} ssid", Kind::text},
             {VAP("hideNetworkName"), IF "security-profile {n} hide-network-name", Kind::words, kOnOff},
             {VAP("vlanID"), IF "security-profile {n} vlan-id", Kind::number},
             {VAP("authenticationType"), IF "security-profile {n} authentication", Kind::words, kAuth},
             {VAP("encryption"), IF "security-profile {n} encryption", Kind::words, kEncryptions},
             {VAP("vlanType"), IF "security-profile {n} dynamic-vlan", Kind::words, kVlanTypes},
             {VAP("vlanAccessControl"), IF "security-profile {n} vlan-access-control", Kind::words, kOnOff},
             {VAP("vlanAccessControlPolicy"), IF "security-profile {n} vlan-access-control-policy", Kind::words,
              kOnOff},
             {VAP("clientSeparation"), IF "security-profile {n} security-separation", Kind::words, kIsolation},
             {VAP("wepKeyNo"), IF "security-profile {n} keyno", Kind::words, kKeyNo},
             {VAP("presharedKey"), IF "security-profile {n} presharedkey", Kind::secret},
             {VAP("wepPassPhrase"), IF "security-profile {n} wep-pass-phrase", Kind::secret},
             {VAP("wepKey1"), IF "security-profile {n} key1", Kind::secret},
             {VAP("wepKey2"), IF "security-profile {n} key2", Kind::secret},
             {VAP("wepKey3"), IF "security-profile {n} key3", Kind::secret},
             {VAP("wepKey4"), IF "security-profile {n} key4", Kind::secret},
             {VAP("wepKeyType"),
              IF "security-profile {n} wepkeytype",
              Kind::words,
              kKeyTypes,
              {},
              {},
              VAP("wepPassPhrase")},
         }},
        {"config interface wlan 2.4GHz station-profile 1",
         1,
         {},
         {},
         {
             {STA("ssid"), IF "station-profile 1 ssid", Kind::text},
             {STA("authenticationType"), IF "station-profile 1 authentication", Kind::words, kAuth},
             {STA("encryption"), IF "station-profile 1 encryption", Kind::words, kEncryptions},
             {STA("wepKeyNo"), IF "station-profile 1 keyno", Kind::words, kKeyNo},
             {STA("macClone"), IF "station-profile 1 macclone", Kind::words, kOnOff},
             {STA("macCloneAddr"), IF "station-profile 1 maccloneaddress", Kind::mac},
             {STA("presharedKey"), IF "station-profile 1 presharedkey", Kind::secret},
             {STA("wepPassPhrase"), IF "station-profile 1 wep-pass-phrase", Kind::secret},
             {STA("wepKey1"), IF "station-profile 1 key1", Kind::secret},
             {STA("wepKey2"), IF "station-profile 1 key2", Kind::secret},
             {STA("wepKey3"), IF "station-profile 1 key3", Kind::secret},
             {STA("wepKey4"), IF "station-profile 1 key4", Kind::secret},
             {STA("wepKeyType"),
              IF "station-profile 1 wepkeytype",
              Kind::words,
              kKeyTypes,
              {},
              {},
              STA("wepPassPhrase")},
         },
         "taken only by a shell started in client mode: run the file again once the device is in client mode"},
        // After the channel (the modes other than ap and client need a fixed
        // one) and the security profiles (the bridge modes refuse them), before
        // the bridge profiles (only the bridge modes take them).
        {"config interface wlan 2.4GHz operation-mode",
         1,
         WLAN("radioStatus"),
         IF "radio",
         {
             {WLAN("apMode"), IF "operation-mode", Kind::words, kApModes},
         }},
        {"config interface wlan 2.4GHz wireless-bridge security-profile {n}",
         4,
         WDS("wdsProfileStatus"),
         IF "wireless-bridge security-profile {n} status",
         {
             {WDS("wdsProfileName"), IF "wireless-bridge security-profile {n} name", Kind::text},
             {WDS("remoteMacAddress"), IF "wireless-bridge security-profile {n} remote-mac", Kind::mac},
             {WDS("wdsAuthenticationtype"), IF "wireless-bridge security-profile {n} authentication", Kind::words,
              kBridgeAuth},
             {WDS("wdsEncryption"), IF "wireless-bridge security-profile {n} encryption", Kind::words, kEncryptions},
             {WDS("wdsPresharedkey"), IF "wireless-bridge security-profile {n} presharedkey", Kind::secret},
             {WDS("wdsWepPassPhrase"), IF "wireless-bridge security-profile {n} wep-pass-phrase", Kind::secret},
             {WDS("wdsWepKey"), IF "wireless-bridge security-profile {n} wepkey", Kind::secret},
             {WDS("wdsWepKeyType"),
              IF "wireless-bridge security-profile {n} wepkeytype",
              Kind::words,
              kKeyTypes,
              {},
              {},
              WDS("wdsWepPassPhrase")},
         }},
    };
    return kSections;
}

#undef WLAN
#undef VAP
#undef STA
#undef WDS
#undef IF

// A list stored as one key per entry, with the MAC after the prefix; lists() turns the difference
// between model and target into del and add commands.
struct ListTable {
    std::string_view prefix;  // entries are prefix ":" MAC
    std::string_view add, del;
};
// Entries under either prefix are left to lists() and are never reported by uncovered().
constexpr ListTable kLists[] = {
    {"system:accessControlSettings:wlanAccessControlLocalTable:wlan0", "config interface wlan 2.4GHz macacl-add",
     "config interface wlan 2.4GHz macacl-del"},
    {"system:apList:knownApTable:wlan0", "config interface wlan 2.4GHz knownap-add",
     "config interface wlan 2.4GHz knownap-del"},
};

// What a command changes besides its own key, as the shell writes it.
struct Follower {
    // key is relative to kWlan.
    std::string_view key, value;
};
// After a country line, apply() sets these radio keys in the model to the values the shell resets
// them to. Later rows then rewrite any target value that differs: a target mode "0" after the
// reset to "2" brings "mode 11b" back.
constexpr Follower kCountryFollowers[] = {
    {"operateMode", "2"}, {"apMode", "0"},        {"channel", "0"},      {"preambleType", "0"}, {"txPower", "0"},
    {"mcsRate", "99"},    {"guardInterval", "0"}, {"channelWidth", "0"}, {"radioStatus", "1"},
};
// A new wireless mode may move these; the model forgets them so that the
// target's values are written again after it.
constexpr std::string_view kModeFollowers[] = {
    "system:wlanSettings:wlanSettingTable:wlan0:channel",
    "system:wlanSettings:wlanSettingTable:wlan0:dataRate",
    "system:wlanSettings:wlanSettingTable:wlan0:channelWidth",
    "system:wmmSettings:wmmApEdcaSettingTable:wlan0:3:wmmApEdcaAifs",
    "system:wmmSettings:wmmApEdcaSettingTable:wlan0:4:wmmApEdcaAifs",
    "system:wmmSettings:wmmStaEdcaSettingTable:wlan0:3:wmmStaEdcaAifs",
    "system:wmmSettings:wmmStaEdcaSettingTable:wlan0:4:wmmStaEdcaAifs",
};

// Replaces each "{i}" with the index and each "{n}" with index + 1, so index 2 turns "vap{i}" into
// "vap2" and "security-profile {n}" into "security-profile 3". A text without either comes back
// unchanged, and "" stays "".
std::string expand(std::string_view s, int i)
{
    std::string out(s);
    // Each search restarts at the replaced spot; the replacement holds only digits, so it is never
    // matched again.
    for (auto [from, to] : {std::pair<std::string_view, std::string>{"{i}", std::to_string(i)},
                            std::pair<std::string_view, std::string>{"{n}", std::to_string(i + 1)}})
        for (std::size_t p = out.find(from); p != std::string::npos; p = out.find(from, p))
            out.replace(p, from.size(), to);
    return out;
}

// One word for the device's command interpreter, whatever the value holds.
std::string shell_quoted(std::string_view v)
{
    // Wraps the value in single quotes and writes each quote inside as '\'' (close, escaped quote,
    // reopen), so "it's" becomes 'it'\''s' and no character of the value is interpreted.
    std::string out = "'";
    for (char c : v)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// An absent key reads as "", the same as a stored empty value; callers that must tell the two
// apart also check contains().
std::string value_of(const Config& c, std::string_view key)
{
    auto it = c.find(key);
    return it == c.end() ? std::string() : it->second;
}

// The words a stored value is typed as; nothing when no command gives it.
std::optional<std::string> typed(const Row& row, const Config& target, const std::vector<std::string>& keys)
{
    // Every kind but numbers reads only the first key.
    const std::string v = value_of(target, keys.front());
    switch (row.kind) {
    case Kind::words:
        // A stored code missing from the row's table gives nothing, and the row becomes a comment.
        for (const Word& w : row.words)
            if (w.code == v)
                return std::string(w.word);
        return std::nullopt;
    case Kind::number:
        // An empty value, or one holding a blank, tab or newline, is not written as is; the row
        // becomes a comment instead.
        if (v.empty() || v.find_first_of(" \t\n") != std::string::npos)
            return std::nullopt;
        return v;
    case Kind::text: {
        std::string t = v;
        // The store keeps entity form and the operator types the decoded text, which must be
        // non-empty and on one line to become one line of the plan.
        shell::decode_octetstring(t);
        if (t.empty() || t.find('\n') != std::string::npos)
            return std::nullopt;
        return t;
    }
    // Country and time-zone names come from the shell's own tables, matched on the stored code.
    case Kind::country:
        for (const commands::Country& c : commands::country_list)
            if (c.code == v)
                return std::string(c.name);
        return std::nullopt;
    case Kind::timezone:
        for (const commands::TimeZone& z : commands::time_zone)
            if (z.value == v)
                return std::string(z.name);
        return std::nullopt;
    case Kind::lease: {
        // A lease is stored in seconds and typed as days, hours and minutes: 93780 s is 1563 min,
        // giving "1 2 3". Seconds that are not whole minutes, or text stol rejects, give nothing.
        long secs = 0;
        try {
            secs = std::stol(v);
        } catch (...) {
            return std::nullopt;
        }
        if (secs % 60 != 0)
            return std::nullopt;
        const long m = secs / 60;
        return std::to_string(m / 1440) + " " + std::to_string(m / 60 % 24) + " " + std::to_string(m % 60);
    }
    case Kind::numbers: {
        std::string out;
        for (const std::string& k : keys) {
            // Every key of the row must hold a non-empty value without a blank; two keys holding A
            // and B give "A B".
            const std::string part = value_of(target, k);
            if (part.empty() || part.find(' ') != std::string::npos)
                return std::nullopt;
            out += (out.empty() ? "" : " ") + part;
        }
        return out;
    }
    case Kind::mac: {
        // A MAC is only taken in its 17-character form, with dashes turned to colons.
        if (v.size() != 17)
            return std::nullopt;
        std::string m = v;
        std::replace(m.begin(), m.end(), '-', ':');
        return m;
    }
    case Kind::secret:
        return std::nullopt;
    }
    return std::nullopt;
}

// List entries keep the MAC with dashes in the key; the add and del commands are given it with
// colons.
std::string colons(std::string mac)
{
    std::replace(mac.begin(), mac.end(), '-', ':');
    return mac;
}

// Walks sections() in order against a model of the device (state_) that starts as the base
// configuration and is moved toward the target as lines are written. Each line is therefore judged
// against what the device holds by then, not what it held at the start.
class Planner {
public:
    // target is kept by reference and must outlive the planner; base is copied, since the model
    // changes.
    Planner(const Config& target, const Config& base, Secrets secrets, bool all)
        : target_(target), state_(base), secrets_(secrets), all_(all)
    {
    }

    // Builds the whole plan; plan_ is moved out at the end.
    Plan run()
    {
        // Section texts are appended after this header only when their body is non-empty.
        plan_.text = "# Configuration as shell commands: run it with \"batch FILE\" in the top menu.\n";
        for (const Section& s : sections()) {
            // The lists marker has count 0: lists() writes its lines here and no section() runs
            // for it.
            if (s.title == kListsHere)
                lists();
            for (int i = 0; i < s.count; ++i)
                section(s, i);
        }
        // Runs last, so its comparison with the model sees every change the sections made.
        uncovered();
        return std::move(plan_);
    }

private:
    // True when the target holds any of the keys and, for that key, all_ is set, the model's value
    // differs, or the model lacks the key. The last case matters for a target value "", since
    // value_of gives "" for a missing key too.
    bool differs(const std::vector<std::string>& keys) const
    {
        return std::any_of(keys.begin(), keys.end(), [&](const std::string& k) {
            return target_.contains(k) && (all_ || value_of(target_, k) != value_of(state_, k) || !state_.contains(k));
        });
    }

    // Lines go to body_, which section(), lists() and uncovered() each clear first and then append
    // under their own title.
    void line(const std::string& text) { body_ += text + "\n"; }

    // Moves the model to the target for the keys of a line just written, then copies the line's
    // side effects. A country brings the reset values. A wireless mode drops the keys a new mode
    // may move, so differs() finds them missing and their rows write them again.
    void apply(const std::vector<std::string>& keys)
    {
        for (const std::string& k : keys)
            state_[k] = value_of(target_, k);
        if (keys.front() == "system:basicSettings:sysCountryRegion")
            for (const Follower& f : kCountryFollowers)
                state_[std::string(kWlan) + std::string(f.key)] = f.value;
        if (keys.front() == std::string(kWlan) + "operateMode")
            for (std::string_view k : kModeFollowers)
                state_.erase(std::string(k));
    }

    // Handles a secret row according to the Secrets mode. sealed hands the stored value to the
    // device's command interpreter and takes it into the model. changed leaves a comment naming
    // the command. Otherwise a comment asks for the secret again, but only when the target's
    // secret is non-empty.
    void secret_row(const std::string& key, const std::string& command)
    {
        if (secrets_ == Secrets::sealed) {
            // No shell command takes a sealed value: the batch hands this
            // line to the device's command interpreter.
            line("confctl set " + key + " " + shell_quoted(value_of(target_, key)));
            state_[key] = value_of(target_, key);
        } else if (secrets_ == Secrets::changed) {
            line("# secret changed: " + command);
        } else if (!value_of(target_, key).empty()) {
            line("# secret omitted, set it again: " + command + " SECRET");
        }
    }

    using Opened = std::map<std::string, Need>;

    // Brings a setting to n.code before a line that needs it. A value already at code or at also
    // writes nothing and is not recorded, so it is not touched at the section's end. Otherwise one
    // line is written, the model is updated and the key is recorded in opened for restore(); when
    // the key is already there, the first Need stays.
    void switch_on(const Need& n, int i, Opened& opened)
    {
        const std::string key = expand(n.key, i);
        const std::string now = value_of(state_, key);
        if (now == n.code || (!n.also.empty() && now == n.also))
            return;
        for (const Word& w : n.words)
            if (w.code == n.code)
                line(expand(n.command, i) + " " + std::string(w.word));
        state_[key] = std::string(n.code);
        // kEleven moves the wireless mode, which may move the same keys as a mode line; forgetting
        // them here makes the later channel, rate and width rows write the target's values again.
        if (key == std::string(kWlan) + "operateMode")
            for (std::string_view k : kModeFollowers)
                state_.erase(std::string(k));
        opened.emplace(key, n);
    }

    // Sets a switch back to the target's value when the target holds it and the model differs, or
    // always under --all. With a target code not in n.words, nothing is written and the model
    // keeps its value.
    void restore(const Need& n, int i)
    {
        const std::string key = expand(n.key, i);
        const std::string want = value_of(target_, key);
        if (!target_.contains(key) || (!all_ && value_of(state_, key) == want))
            return;
        for (const Word& w : n.words)
            if (w.code == want) {
                line(expand(n.command, i) + " " + std::string(w.word));
                state_[key] = want;
            }
    }

    // Writes one index of one section. Each row that differs gets, in order, the gate switched on,
    // its Need switched on, its line and the model update. After the rows, the switches that were
    // moved are set back and the gate is brought to the target's value.
    void section(const Section& s, int i)
    {
        body_.clear();
        const std::string gate = expand(s.gate, i);
        const std::string gate_cmd = expand(s.gate_command, i);
        // Built from the unexpanded key and command, so switch_on and restore expand them; the
        // code "1" and the on/off words are the defaults.
        const Need gate_need{s.gate, s.gate_command};
        Opened opened;  // settings moved for the lines that need them
        for (const Row& row : s.rows) {
            std::vector<std::string> keys;
            for (std::string_view k : row.keys)
                if (!k.empty())
                    keys.push_back(expand(k, i));
            if (keys.empty())
                keys.push_back(expand(row.key, i));
            // A row the target does not hold, or whose keys all equal the model (without --all),
            // writes nothing and leaves the gate alone.
            if (!target_.contains(keys.front()) || !differs(keys))
                continue;
            const std::string command = expand(row.command, i);
            // Secrets that are not sealed only produce comments, and they are handled before the
            // gate so that no switch is turned on for them.
            if (row.kind == Kind::secret && secrets_ != Secrets::sealed) {
                secret_row(keys.front(), command);
                continue;
            }
            // With the radio off in the model, the first radio row that differs writes "config
            // interface wlan 2.4GHz radio enable" before its own line; later rows find the gate
            // already on.
            if (!gate.empty())
                switch_on(gate_need, i, opened);
            if (row.kind == Kind::secret) {
                secret_row(keys.front(), command);
                continue;
            }
            const auto words = typed(row, target_, keys);
            const std::string from = expand(row.from_secret, i);
            // A row built from a secret (the WEP key type from its pass phrase) cannot be written
            // unless secrets are sealed and the target's pass phrase is non-empty.
            const bool without_secret =
                !from.empty() && (secrets_ != Secrets::sealed || value_of(target_, from).empty());
            if (without_secret && words && value_of(state_, keys.front()) == value_of(target_, keys.front()))
                continue;  // --all: already so, and nothing to regenerate it from
            // The keys go to plan_.skipped, and a comment names the value that is not set,
            // together with the command that would set it when the value could be typed.
            if (!words || without_secret) {
                for (const std::string& k : keys)
                    plan_.skipped.push_back(k);
                line("# no command gives " + keys.front() + " the value " + value_of(target_, keys.front()) +
                     (words ? " without its secret: " + command + " " + *words : ""));
                continue;
            }
            // The rogue-AP policy needs detection enabled, the HTTP redirect URL needs its status
            // enabled, and the 11n settings need an 11n mode.
            if (!row.needs.key.empty())
                switch_on(row.needs, i, opened);
            line(command + " " + *words);
            // Done after the line, so the model holds the target's values and any side effects for
            // the rows that follow.
            apply(keys);
        }
        // Switches turned on for the lines above go back to the target's.
        for (const auto& [key, need] : opened)
            restore(need, i);
        // A gate that was opened is restored by the loop above. One that was not still gets the
        // target's value here, so a target with the radio off ends the section with "radio
        // disable".
        if (!gate.empty() && (all_ || !opened.contains(gate)))
            restore(gate_need, i);
        // A section whose rows all match writes nothing, not even its title; the note, when
        // present, adds a second comment line.
        if (!body_.empty())
            plan_.text +=
                "\n# " + expand(s.title, i) + "\n" + (s.note.empty() ? "" : "# " + std::string(s.note) + "\n") + body_;
    }

    // Settings no row writes: said, so that nobody takes the file for whole.
    void uncovered()
    {
        body_.clear();
        // Every key any row or gate names, for every index; other target keys, apart from list
        // entries, are reported once they differ from the model.
        std::vector<std::string> known;
        for (const Section& s : sections())
            for (int i = 0; i < s.count; ++i) {
                known.push_back(expand(s.gate, i));
                for (const Row& r : s.rows) {
                    known.push_back(expand(r.key, i));
                    for (std::string_view k : r.keys)
                        known.push_back(expand(k, i));
                }
            }
        // A key already equal in the model is left out unless --all is set.
        for (const auto& [k, v] : target_) {
            const std::string& key = k;
            const bool listed = std::any_of(std::begin(kLists), std::end(kLists), [&](const ListTable& t) {
                return key.starts_with(std::string(t.prefix) + ":");
            });
            if (listed || std::find(known.begin(), known.end(), k) != known.end() ||
                (!all_ && value_of(state_, k) == v))
                continue;
            plan_.skipped.push_back(k);
            line("# no command gives " + k + " the value " + v);
        }
        if (!body_.empty())
            plan_.text += "\n# settings without a command\n" + body_;
    }

    // For each list, deletions come first: entries the model holds and the target lacks. Then come
    // additions of target entries the model lacks, or every target entry under --all. The MAC is
    // the part of the key after the prefix and its colon.
    void lists()
    {
        body_.clear();
        for (const ListTable& t : kLists) {
            const std::string p = std::string(t.prefix) + ":";
            for (const auto& [k, v] : state_)
                if (k.starts_with(p) && !target_.contains(k))
                    line(std::string(t.del) + " " + colons(k.substr(p.size())));
            for (const auto& [k, v] : target_)
                if (k.starts_with(p) && (all_ || !state_.contains(k)))
                    line(std::string(t.add) + " " + colons(k.substr(p.size())));
        }
        if (!body_.empty())
            plan_.text += "\n# MAC access control and known access points\n" + body_;
    }

    const Config& target_;
    Config state_;
    Secrets secrets_;
    bool all_;
    Plan plan_;
    std::string body_;
};

}  // namespace

// A new planner for each call, so each plan starts from base.
Plan commands_for(const Config& target, const Config& base, Secrets secrets, bool all)
{
    return Planner(target, base, secrets, all).run();
}

// Every command path a plan can write: gate and row commands expanded for each index, plus the
// list add and del commands. They are sorted with duplicates removed, so the radio gate shared by
// four sections appears once.
std::vector<std::string> command_paths()
{
    std::vector<std::string> out;
    for (const Section& s : sections())
        for (int i = 0; i < s.count; ++i) {
            if (!s.gate_command.empty())
                out.push_back(expand(s.gate_command, i));
            for (const Row& r : s.rows)
                out.push_back(expand(r.command, i));
        }
    for (const ListTable& t : kLists) {
        out.emplace_back(t.add);
        out.emplace_back(t.del);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Splits the text into lines at each newline not taken by a backslash; a backslash skips the
// character after it, so an escaped newline stays inside the line. Each line goes to
// parse_namevalue. Lines without a name, or with an empty one, are dropped, a missing value reads
// as "", and a later line for the same name replaces the earlier one.
Config parse_config(std::string_view text)
{
    Config c;
    while (!text.empty()) {
        std::size_t end = 0;
        while (end < text.size() && text[end] != '\n')
            end += text[end] == '\\' ? 2 : 1;
        // A backslash as the last character moves end past the text; the min keeps both the slice
        // and the prefix removal inside it.
        const std::string_view line = text.substr(0, std::min(end, text.size()));
        const dbcom::NameValue nv = dbcom::parse_namevalue(line);
        if (nv.name && !nv.name->empty())
            c.insert_or_assign(*nv.name, nv.value.value_or(""));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return c;
}

}  // namespace confctl

// The key-to-word table: each store key that a display shows, with a
// command-like label whose last word is what the operator types to change
// it. Data only, built at compile time; the repeated per-profile and
// per-category blocks are generated from their word lists so that the
// profiles cannot drift apart.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "show/displays.h"

namespace commands {

namespace {

// A label and a key as written in the source; build_slots copies each into fixed fields before
// packing. In the per-block word lists the key holds only its last component.
struct Pair {
    std::string_view label;
    std::string_view key;
};

// 45 single pairs, placed first and in this order. A label that starts with a blank, such as "
// apname", still yields a word, because display_word takes what follows the last blank, here
// "apname".
constexpr Pair kLeading[] = {
    {" apname", "system:basicSettings:apName"},
    {" country", "system:basicSettings:sysCountryRegion"},
    {" macaddress", "system:basicSettings:sysMacAddress"},
    {" sysversion", "system:basicSettings:sysVersion"},
    {"ip address", "system:basicSettings:ipAddr"},
    {"ip netmask", "system:basicSettings:netmaskAddr"},
    {"ip default-gateway", "system:basicSettings:gatewayAddr"},
    {"ip dns-server-primary", "system:basicSettings:priDnsAddr"},
    {"ip dns-server-secondary", "system:basicSettings:sndDnsAddr"},
    {"ip dhcp-client", "system:basicSettings:dhcpClientStatus"},
    {" untagged-vlan", "system:basicSettings:untaggedVlanID"},
    {" untagged-vlan-status", "system:basicSettings:untaggedVlanStatus"},
    {" management-vlan", "system:basicSettings:managementVlanID"},
    {" spanning-tree", "system:basicSettings:spanTreeStatus"},
    {" http-redirect-url", "system:httpRedirectSettings:httpRedirectURL"},
    {" http-redirect", "system:httpRedirectSettings:httpRedirectStatus"},
    {"interface wlan 0 mode", "system:wlanSettings:wlanSettingTable:wlan0:operateMode"},
    {"interface wlan 0 radio", "system:wlanSettings:wlanSettingTable:wlan0:radioStatus"},
    {"interface wlan 0 channel", "system:wlanSettings:wlanSettingTable:wlan0:channel"},
    {"interface wlan 0 rate", "system:wlanSettings:wlanSettingTable:wlan0:dataRate"},
    {"interface wlan 0 beacon-interval", "system:wlanSettings:wlanSettingTable:wlan0:beaconInterval"},
    {"interface wlan 0 11dSupport", "system:wlanSettings:wlanSettingTable:wlan0:11dSupport"},
    {"interface wlan 0 rts-threshold", "system:wlanSettings:wlanSettingTable:wlan0:rtsThreshold"},
    {"interface wlan 0 fragmentation-length", "system:wlanSettings:wlanSettingTable:wlan0:fragLength"},
    {"interface wlan 0 dtim-interval", "system:wlanSettings:wlanSettingTable:wlan0:dtimInterval"},
    {"interface wlan 0 preamble", "system:wlanSettings:wlanSettingTable:wlan0:preambleType"},
    {"interface wlan 0 power", "system:wlanSettings:wlanSettingTable:wlan0:txPower"},
    {"interface wlan 0 apmode", "system:wlanSettings:wlanSettingTable:wlan0:apMode"},
    {"interface wlan 0 security-separation-diff-ssid",
     "system:wlanSettings:wlanSettingTable:wlan0:clientSeparationDiffssid"},
    {"interface wlan 0 mcsrate", "system:wlanSettings:wlanSettingTable:wlan0:mcsRate"},
    {"interface wlan 0 extension-protection-spacing", "system:wlanSettings:wlanSettingTable:wlan0:extProtSpec"},
    {"interface wlan 0 rifs-transmission", "system:wlanSettings:wlanSettingTable:wlan0:rifsTransmission"},
    {"interface wlan 0 aggregation-length", "system:wlanSettings:wlanSettingTable:wlan0:ampduAggrLength"},
    {"interface wlan 0 guardinterval", "system:wlanSettings:wlanSettingTable:wlan0:guardInterval"},
    {"interface wlan 0 channelwidth", "system:wlanSettings:wlanSettingTable:wlan0:channelWidth"},
    {"interface wlan 0 ampdu", "system:wlanSettings:wlanSettingTable:wlan0:ampdu"},
    {"interface wlan 0 amsdu", "system:wlanSettings:wlanSettingTable:wlan0:amsdu"},
    {"interface wlan 0 rogue-ap-detection", "system:wlanSettings:wlanSettingTable:wlan0:rogueApDetection"},
    {"interface wlan 0 rogue-ap-detection-policy", "system:wlanSettings:wlanSettingTable:wlan0:rogueApDetectionPolicy"},
    {"interface wlan 0 macacl-database", "system:wlanSettings:wlanSettingTable:wlan0:accessControlMode"},
    {"interface wlan 0 client-isolation", "system:wlanSettings:wlanSettingTable:wlan0:clientSeparation"},
    {"interface wlan 0 max-wireless-clients", "system:wlanSettings:wlanSettingTable:wlan0:maxWirelessClients"},
    {"interface wlan 0 antenna", "system:wlanSettings:wlanSettingTable:wlan0:antenna"},
    // No blank in these two labels: the displays show them by their own words.
    {"powersave", "system:wlanSettings:wlanSettingTable:wlan0:uapsdStatus"},
    {"wmm-status", "system:wlanSettings:wlanSettingTable:wlan0:wmmSupport"},
};

// 44 pairs placed after every block, so the table ends with "config custom-ntp-server", which the
// static_assert below checks.
constexpr Pair kTrailing[] = {
    {"wlan statistics Rxunipkt", "system:monitor:wlan0:wlanRecvUnicastPacket"},
    {"wlan statistics Txunipkt", "system:monitor:wlan0:wlanTransUnicastPacket"},
    {"wlan statistics Rxmultipkt", "system:monitor:wlan0:wlanRecvMulticastPacket"},
    {"wlan statistics Txmultipkt", "system:monitor:wlan0:wlanTransMulticastPacket"},
    {"wlan statistics Rxbrpkt", "system:monitor:wlan0:wlanRecvBroadcastPacket"},
    {"wlan statistics Txbrpkt", "system:monitor:wlan0:wlanTransBroadcastPacket"},
    {"wlan statistics Rxpkt", "system:monitor:wlan0:wlanRecvPacket"},
    {"wlan statistics Txpkt", "system:monitor:wlan0:wlanTransPacket"},
    {"wlan statistics Rxbytes", "system:monitor:wlan0:wlanRecvBytes"},
    {"wlan statistics Txbytes", "system:monitor:wlan0:wlanTransBytes"},
    {"config dhcp ip-address start", "system:dhcpsSettings:dhcpsIpStart"},
    {"config dhcp ip-address end", "system:dhcpsSettings:dhcpsIpEnd"},
    {"config dhcp subnet-mask", "system:dhcpsSettings:dhcpsNetMask"},
    {"config dhcp gateway", "system:dhcpsSettings:dhcpsGateway"},
    {"config dhcp dns-server-primary", "system:dhcpsSettings:dhcpsPriDns"},
    {"config dhcp dns-server-secondary", "system:dhcpsSettings:dhcpsSndDns"},
    {"config dhcp wins-server-primary", "system:dhcpsSettings:dhcpsPriWins"},
    {"config dhcp wins-server-secondary", "system:dhcpsSettings:dhcpsSndWins"},
    {"config dhcp lease-time", "system:dhcpsSettings:dhcpsLeaseTime"},
    {"config dhcp status", "system:dhcpsSettings:dhcpServerStatus"},
    {"config dhcp vlan-id", "system:dhcpsSettings:dhcpsVlanId"},
    {"eth statistics Txbytes", "system:monitor:lan:lanTransBytes"},
    {"eth statistics Rxbytes", "system:monitor:lan:lanRecvBytes"},
    {"eth statistics Txpkt", "system:monitor:lan:lanTransPacket"},
    {"eth statistics Rxpkt", "system:monitor:lan:lanRecvPacket"},
    // "athentication" is the label the system has always carried.
    {"config radius athentication-server primary", "system:info802dot1x:authinfo:priRadIpAddr"},
    {"config radius authentication-server primary-port", "system:info802dot1x:authinfo:priRadPort"},
    {"config radius authentication-server primary-sharedsecret", "system:info802dot1x:authinfo:priRadSharedSecret"},
    {"config radius authentication-server secondary", "system:info802dot1x:authinfo:sndRadIpAddr"},
    {"config radius authentication-server secondary-port", "system:info802dot1x:authinfo:sndRadPort"},
    {"config radius authentication-server secondary-sharedsecret", "system:info802dot1x:authinfo:sndRadSharedSecret"},
    {"config radius accounting-server primary", "system:info802dot1x:accntinfo:priAcntIpAddr"},
    {"config radius accounting-server primary-port", "system:info802dot1x:accntinfo:priAcntPort"},
    {"config radius accounting-server primary-sharedsecret", "system:info802dot1x:accntinfo:priAcntSharedSecret"},
    {"config radius accounting-server secondary", "system:info802dot1x:accntinfo:sndAcntIpAddr"},
    {"config radius accounting-server secondary-port", "system:info802dot1x:accntinfo:sndAcntPort"},
    {"config radius accounting-server secondary-sharedsecret", "system:info802dot1x:accntinfo:sndAcntSharedSecret"},
    {"config radius reauthentication-time", "system:info802dot1x:authSetting:reauthTime"},
    {"config radius update-global-key", "system:info802dot1x:authSetting:wpaGroupKeyUpdateCondition"},
    {"config radius update-global-key-interval", "system:info802dot1x:authSetting:wpaGroupKeyUpdateIntervalSecond"},
    {"config time-zone", "system:timeSettings:timeZone"},
    {"config ntp-server", "system:timeSettings:ntpAddr"},
    {"config ntp-client", "system:timeSettings:ntpClientStatus"},
    {"config custom-ntp-server", "system:timeSettings:customNtpServer"},
};

// Per-block word lists: the label's word (or whole label) and the key's last
// component, in table order.
constexpr Pair kWmmAp[] = {{"interface wlan 0 aifs", "wmmApEdcaAifs"},
                           {"interface wlan 0 wmm cw-min", "wmmApEdcaCwMin"},
                           {"interface wlan 0 wmm cw-max", "wmmApEdcaCwMax"},
                           {"interface wlan 0 wmm max-burst", "wmmApEdcaMaxBurst"}};
// The same labels as the AP list, so both sides show the same words, while the key words differ
// and keep the keys unique. The fourth key word is wmmStaEdcaTxopLimit, the name wmm.cpp builds
// from stem "wmmStaEdca" and limit name "TxopLimit".
constexpr Pair kWmmSta[] = {{"interface wlan 0 aifs", "wmmStaEdcaAifs"},
                            {"interface wlan 0 wmm cw-min", "wmmStaEdcaCwMin"},
                            {"interface wlan 0 wmm cw-max", "wmmStaEdcaCwMax"},
                            {"interface wlan 0 wmm tx-op-limit", "wmmStaEdcaTxopLimit"}};
// Nine words over four indexes give 36 slots. Index 0 gives the label "security-profile 1
// wepkeytype" and the key "system:wdsSettings:wdsSettingTable:wlan0:wds0:wdsWepKeyType".
constexpr Pair kBridge[] = {{"wepkeytype", "wdsWepKeyType"},
                            {"status", "wdsProfileStatus"},
                            {"wepkey", "wdsWepKey"},
                            {"wep-pass-phrase", "wdsWepPassPhrase"},
                            {"presharedkey", "wdsPresharedkey"},
                            {"name", "wdsProfileName"},
                            {"authentication", "wdsAuthenticationtype"},
                            {"encryption", "wdsEncryption"},
                            {"remote-mac", "remoteMacAddress"}};
// Thirteen words used once (count 1). They give labels such as "station-profile 1 ssid" and keys
// ending in "sta0:ssid".
constexpr Pair kStation[] = {{"ssid", "ssid"},
                             {"wepkeytype", "wepKeyType"},
                             {"key2", "wepKey2"},
                             {"key1", "wepKey1"},
                             {"key3", "wepKey3"},
                             {"key4", "wepKey4"},
                             {"wep-pass-phrase", "wepPassPhrase"},
                             {"presharedkey", "presharedKey"},
                             {"keyno", "wepKeyNo"},
                             {"authentication", "authenticationType"},
                             {"encryption", "encryption"},
                             {"macclone", "macClone"},
                             {"macclone-address", "macCloneAddr"}};
// Nineteen words over eight indexes give 152 slots, the largest block. Its labels share the
// "security-profile " prefix with the bridge block, so a label such as "security-profile 1
// wepkeytype" occurs twice; only keys must be unique.
constexpr Pair kProfile[] = {{"wepkeytype", "wepKeyType"},
                             {"status", "vapProfileStatus"},
                             {"key1", "wepKey1"},
                             {"key2", "wepKey2"},
                             {"key3", "wepKey3"},
                             {"key4", "wepKey4"},
                             {"wep-pass-phrase", "wepPassPhrase"},
                             {"presharedkey", "presharedKey"},
                             {"keyno", "wepKeyNo"},
                             {"hide-network-name", "hideNetworkName"},
                             {"ssid", "ssid"},
                             {"vlan-id", "vlanID"},
                             {"dynamic-vlan", "vlanType"},
                             {"vlan-access-control", "vlanAccessControl"},
                             {"vlan-access-control-policy", "vlanAccessControlPolicy"},
                             {"name", "vapProfileName"},
                             {"authentication", "authenticationType"},
                             {"encryption", "encryption"},
                             {"security-separation", "clientSeparation"}};

// A block repeated over an index. Labels of an indexed block read
// prefix, index + 1, a blank, word; keys read prefix, index + key_first, ":",
// key word. Every index is one digit.
struct Block {
    // The text placed before the index, or directly before the word when the block has no index.
    std::string_view label_prefix;
    // False for the two WMM blocks. Their labels carry no index, so each WMM label repeats four
    // times, once per category.
    bool label_indexed;
    // The key text up to the index digit.
    std::string_view key_prefix;
    // The digit written for index 0. It is 1 for the WMM blocks, matching the category numbers 1
    // to 4 that wmm.cpp puts into its keys, and 0 for the others.
    int key_first;
    // The number of repetitions; count times the number of words gives the block's slots.
    int count;
    std::span<const Pair> words;
};

// The five blocks give 16 + 16 + 36 + 13 + 152 = 233 slots, placed in this order between the
// leading and trailing pairs. For example, the AP WMM block at index 0 yields the label "interface
// wlan 0 aifs" and the key "system:wmmSettings:wmmApEdcaSettingTable:wlan0:1:wmmApEdcaAifs", the
// same key wmm.cpp writes for category 1.
constexpr Block kBlocks[] = {
    {"", false, "system:wmmSettings:wmmApEdcaSettingTable:wlan0:", 1, 4, kWmmAp},
    {"", false, "system:wmmSettings:wmmStaEdcaSettingTable:wlan0:", 1, 4, kWmmSta},
    {"security-profile ", true, "system:wdsSettings:wdsSettingTable:wlan0:wds", 0, 4, kBridge},
    {"station-profile ", true, "system:staSettings:staSettingTable:wlan0:sta", 0, 1, kStation},
    {"security-profile ", true, "system:vapSettings:vapSettingTable:wlan0:vap", 0, 8, kProfile},
};

// 45 leading + 233 from the blocks + 44 trailing = 322. Adding or removing any pair means changing
// this number, or build_slots stops the build.
constexpr std::size_t kFilled = 322;
// Only the static_assert below uses this: the filled count may not exceed it.
constexpr std::size_t kSlotCapacity = 705;  // the table's fixed size on the device
// So a label or key holds at most 254 characters.
constexpr std::size_t kFieldBytes = 255;    // each text field, terminator included

// A zero-filled buffer of fixed size that constant evaluation can append to; size counts the
// characters without the terminator.
struct Text {
    std::array<char, kFieldBytes> chars{};
    std::size_t size = 0;
    // Running past the field stops the build: the index is out of range.
    constexpr void add(std::string_view s)
    {
        // Each character is written at size and size then advances, so successive adds append:
        // "wds" followed by "0" gives "wds0".
        for (char c : s)
            chars.at(size++) = c;
        // Rewritten after every add so the text stays terminated. This write also needs a free
        // byte, which is where the 254-character limit comes from.
        chars.at(size) = '\0';
    }
    // Picks one character of the digit string, so d must be 0 to 9; 3 gives "3".
    constexpr void add_digit(int d) { add(std::string_view(&"0123456789"[d], 1)); }
    // Covers only the filled part, leaving out the terminator and the zero bytes after it.
    constexpr std::string_view view() const { return {chars.data(), size}; }
};

// Two 255-byte fields per slot: 322 slots take 164,220 bytes of fields, and these exist only while
// the constants are computed.
struct Slot {
    Text label, key;
};

// Fills the slots in table order: the leading pairs, then each block index by index and word by
// word, then the trailing pairs.
constexpr std::array<Slot, kFilled> build_slots()
{
    std::array<Slot, kFilled> slots{};
    std::size_t n = 0;
    // Copies one pair into one slot unchanged. slots.at stops the build if there are more pairs
    // than kFilled.
    const auto single = [&](const Pair& p) {
        slots.at(n).label.add(p.label);
        slots.at(n).key.add(p.key);
        ++n;
    };
    for (const Pair& p : kLeading)
        single(p);
    for (const Block& b : kBlocks)
        for (int i = 0; i < b.count; ++i)
            for (const Pair& w : b.words) {
                // n advances as the slot is taken, just as single advances it after filling; both
                // leave n at the next free slot.
                Slot& s = slots.at(n++);
                s.label.add(b.label_prefix);
                // An indexed label gets index + 1 and a blank, so index 0 reads "1 ". The key uses
                // index + key_first, which for the bridge, station and profile blocks is the index
                // itself.
                if (b.label_indexed) {
                    s.label.add_digit(i + 1);
                    s.label.add(" ");
                }
                s.label.add(w.label);
                s.key.add(b.key_prefix);
                s.key.add_digit(i + b.key_first);
                s.key.add(":");
                s.key.add(w.key);
            }
    for (const Pair& p : kTrailing)
        single(p);
    // Catches too few pairs; too many pairs already failed at slots.at. Either way the throw ends
    // constant evaluation, and with it the build.
    if (n != kFilled)
        throw "the filled slots do not add up to the table's count";
    return slots;
}

// The texts at their own length, one after another: the fixed fields above
// exist only while the table is built.
constexpr std::size_t kChars = [] {
    // build_slots runs again here. Its fields are thrown away and only the sum of the filled
    // lengths is kept, so that pack_pairs can take it as a template argument.
    std::size_t n = 0;
    for (const Slot& s : build_slots())
        n += s.label.size + s.key.size;
    return n;
}();

constexpr auto kPacked = [] {
    const auto slots = build_slots();
    std::array<DatabaseEntry, kFilled> views{};
    // Each view covers only the filled characters of its slot, not the whole 255-byte field.
    for (std::size_t i = 0; i < kFilled; ++i)
        views[i] = {slots[i].label.view(), slots[i].key.view()};
    return pack_pairs<kChars>(views);
}();

// The table the rest of this file reads; kList[i] gives a DatabaseEntry with its label and key.
constexpr TextPairs<DatabaseEntry> kList{kPacked};

// Compares every pair of rows, 322 × 321 / 2 = 51,681 key comparisons, all done at compile time.
constexpr bool keys_unique()
{
    for (std::size_t i = 0; i < kFilled; ++i)
        for (std::size_t j = i + 1; j < kFilled; ++j)
            if (kList[i].key == kList[j].key)
                return false;
    return true;
}

static_assert(kFilled <= kSlotCapacity);
// With a duplicate key, the lookup below could return either row's word; this assert turns that
// case into a build failure.
static_assert(keys_unique(), "a key may name one word only");
// Pins both ends of the order: the leading pairs come first and the trailing pairs last.
static_assert(kList[0].key == "system:basicSettings:apName" && kList[kFilled - 1].label == "config custom-ntp-server");

// Row numbers in key order: a listing looks up the word of every row it
// shows, and a search of the whole table for each was most of its own time.
constexpr auto kByKey = [] {
    // uint16_t is wide enough because row numbers only go up to 321.
    std::array<std::uint16_t, kFilled> rows{};
    for (std::size_t i = 0; i < kFilled; ++i)
        rows[i] = static_cast<std::uint16_t>(i);
    // Sorted by string_view's byte ordering of the keys, the same ordering display_word's
    // lower_bound uses. The two must agree for the search to give correct results.
    std::sort(rows.begin(), rows.end(), [](std::uint16_t a, std::uint16_t b) { return kList[a].key < kList[b].key; });
    return rows;
}();

}  // namespace

TextPairs<DatabaseEntry> databaseList()
{
    // All 322 slots in build order, not in the key order of kByKey.
    return kList;
}

// A binary search over kByKey, needing at most nine probes for 322 rows (2^9 = 512).
std::optional<std::string_view> display_word(std::string_view key)
{
    // Keys are unique, so the one found is the table's first match.
    const auto at = std::lower_bound(kByKey.begin(), kByKey.end(), key,
                                     [](std::uint16_t row, std::string_view k) { return kList[row].key < k; });
    // lower_bound gives the first row whose key is not less than the one asked for. It counts as a
    // match only when the keys are equal; otherwise the key has no slot.
    if (at == kByKey.end() || kList[*at].key != key)
        return std::nullopt;
    const std::string_view label = kList[*at].label;
    // Searching from the end takes the last word: "config ntp-server" gives "ntp-server", and "
    // apname", with its blank at 0, gives "apname".
    const auto blank = label.rfind(' ');
    // The labels "powersave" and "wmm-status" have no blank and end up here.
    if (blank == std::string_view::npos)
        return std::nullopt;
    return label.substr(blank + 1);
}

}  // namespace commands

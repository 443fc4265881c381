// The settings table. Each row is one key shape; "{i}" in a shape stands for
// the profile, bridge or access-category index, which the row expands over.
#include "settings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <map>

#include "regulatory.h"
#include "text.h"

namespace confd {

namespace {

// The errors a mistyped value earns.
constexpr auto kErrNone = dbcom::ErrorCode::unnamed;
// Each Type below that names one of these codes gets it back from refusal() when valid() rejects a
// value, unless that Type is text and the value fails the printable check.
constexpr auto kErrIp = dbcom::ErrorCode::invalid_ip;
constexpr auto kErrGatewayIp = dbcom::ErrorCode::invalid_gateway_ip;
constexpr auto kErrEncryption = dbcom::ErrorCode::invalid_encryption_type;
constexpr auto kErrWepKeyType = dbcom::ErrorCode::invalid_wep_key_type;
constexpr auto kErrAuthentication = dbcom::ErrorCode::invalid_authentication_type;
constexpr auto kErrUrl = dbcom::ErrorCode::invalid_url;
constexpr auto kErrCharacter = dbcom::ErrorCode::invalid_character;

// For integer kinds lo and hi bound the value, for name, alnum, text, secret and fact kinds they
// bound the length in bytes, and choice kinds match the space-separated word list instead.
constexpr Type kFlag{Kind::choice, 0, 0, "0 1"};
constexpr Type kIp{Kind::ipv4, 0, 0, {}, kErrIp};
constexpr Type kGateway{Kind::ipv4, 0, 0, {}, kErrGatewayIp};
constexpr Type kVlan{Kind::integer, 1, 4094};
constexpr Type kPort{Kind::integer, 1, 65535};
constexpr Type kSeconds{Kind::integer, 1, 99999};
constexpr Type kMac{Kind::mac};
constexpr Type kSecret{Kind::secret, 0, 1023};
constexpr Type kEntity32{Kind::text, 1, 32 * 6};  // 32 characters, each up to 6 in entity form
constexpr Type kUrl{Kind::text, 1, 119, {}, kErrUrl};
constexpr Type kFact{Kind::fact, 0, 64};
constexpr Type kApName{Kind::name, 1, 15};
constexpr Type kCountryCode{Kind::country};
constexpr Type kOperateMode{Kind::choice, 0, 0, "0 1 2 3 4"};
constexpr Type kApMode{Kind::choice, 0, 0, "0 1 2 3 4 5"};
constexpr Type kChannel{Kind::integer, 0, 14};
constexpr Type kWidth{Kind::choice, 0, 0, "0 1 2"};
constexpr Type kDataRate{Kind::choice, 0, 0, "0 2 4 11 12 18 22 24 36 48 72 90 96 108"};
constexpr Type kMcs{Kind::choice, 0, 0, "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 99"};
constexpr Type kPower{Kind::choice, 0, 0, "0 1 2 3 4"};
constexpr Type kGuard{Kind::choice, 0, 0, "0 400 800"};
constexpr Type kSeparation{Kind::choice, 0, 0, "0 1 2 3"};
constexpr Type kRoguePolicy{Kind::choice, 0, 0, "1 5 10"};
constexpr Type kAclMode{Kind::choice, 0, 0, "0 1 2"};
constexpr Type kAuth{Kind::choice, 0, 0, "0 1 2 4 8 12 16 32 48", kErrAuthentication};
constexpr Type kEncryption{Kind::choice, 0, 0, "0 1 2 4 6", kErrEncryption};
constexpr Type kWdsAuth{Kind::choice, 0, 0, "0 2 4", kErrAuthentication};
constexpr Type kWdsEncryption{Kind::choice, 0, 0, "0 1 2 4", kErrEncryption};
constexpr Type kWepKeyType{Kind::choice, 0, 0, "64 128 152", kErrWepKeyType};
constexpr Type kWepKeyNo{Kind::choice, 0, 0, "1 2 3 4"};
constexpr Type kVlanType{Kind::choice, 0, 0, "0 1 2"};
constexpr Type kAifs{Kind::integer, 0, 8};
constexpr Type kCw{Kind::choice, 0, 0, "0 1 3 7 15 31 63 127 255 511 1023"};
// The last field is a step: valid() takes only multiples of 32 here, so the WMM limits 3008 (94 ×
// 32) and 1504 (47 × 32) pass and 3000 is refused.
constexpr Type kBurst{Kind::integer, 0, 8192, {}, kErrNone, 32};
constexpr Type kTimeZone{Kind::integer, 0, 279};
// The upper bound works out to 8639940 seconds, which parse_long's ten-digit limit still admits.
constexpr Type kLease{Kind::integer, 120, 143999L * 60};
constexpr Type kBeacon{Kind::integer, 100, 1000};
constexpr Type kDtim{Kind::integer, 1, 255};
constexpr Type kRts{Kind::integer, 0, 2347};
constexpr Type kFrag{Kind::integer, 256, 2346};
constexpr Type kAggrLength{Kind::integer, 1024, 65535};
constexpr Type kMaxClients{Kind::integer, 0, 64};
constexpr Type kProtSpacing{Kind::choice, 0, 0, "20 25"};  // MHz

// "{i}" in a prefix is replaced by the index 0 to count-1 in build_defs, so vap{i} yields vap0 to
// vap7.
constexpr std::string_view kWlan = "system:wlanSettings:wlanSettingTable:wlan0:";
constexpr std::string_view kVap = "system:vapSettings:vapSettingTable:wlan0:vap{i}:";
constexpr std::string_view kSta = "system:staSettings:staSettingTable:wlan0:sta0:";
constexpr std::string_view kWds = "system:wdsSettings:wdsSettingTable:wlan0:wds{i}:";

// Key shapes are joined at start-up; keeping the prefixes separate keeps the
// table readable.
struct Group {
    // Joined directly to each key name, so it ends in ':'.
    std::string_view prefix;
    // How many indexes "{i}" expands over; 1 for groups without "{i}".
    int count;
    // Key name, then its Type and default text, in which "{n}" is replaced by the index plus one.
    std::vector<std::pair<std::string_view, std::pair<const Type*, std::string_view>>> keys;
};

// Builds a new vector on each call; its order does not matter because build_defs sorts the result.
std::vector<Group> groups()
{
    return {
        {"system:basicSettings:",
         1,
         {{"apName", {&kApName, "Lumbrix"}},
          {"sysCountryRegion", {&kCountryCode, "840"}},
          {"ipAddr", {&kIp, "192.168.0.230"}},
          {"netmaskAddr", {&kIp, "255.255.255.0"}},
          {"gatewayAddr", {&kGateway, "192.168.0.1"}},
          {"priDnsAddr", {&kIp, "192.168.0.1"}},
          {"sndDnsAddr", {&kIp, "0.0.0.0"}},
          {"dhcpClientStatus", {&kFlag, "0"}},
          {"networkIntegralityCheck", {&kFlag, "0"}},
          {"spanTreeStatus", {&kFlag, "0"}},
          {"untaggedVlanID", {&kVlan, "1"}},
          {"untaggedVlanStatus", {&kFlag, "1"}},
          {"managementVlanID", {&kVlan, "1"}},
          {"igmpSnooping", {&kFlag, "0"}},
          {"scheduledWirelessStatus", {&kFlag, "0"}},
          {"adminPasswd", {&kSecret, ""}},
          {"sysMacAddress", {&kFact, ""}},
          {"sysVersion", {&kFact, ""}}}},
        {"system:httpRedirectSettings:",
         1,
         {{"httpRedirectStatus", {&kFlag, "0"}}, {"httpRedirectURL", {&kUrl, "http://www.example.com"}}}},
        {"system:timeSettings:",
         1,
         {{"timeZone", {&kTimeZone, "265"}},
          {"ntpAddr", {&kUrl, "pool.ntp.org"}},
          {"ntpClientStatus", {&kFlag, "1"}},
          {"daylightSaving", {&kFlag, "0"}},
          {"customNtpServer", {&kFlag, "0"}}}},
        {"system:dhcpsSettings:",
         1,
         {{"dhcpsIpStart", {&kIp, "192.168.0.100"}},
          {"dhcpsIpEnd", {&kIp, "192.168.0.200"}},
          {"dhcpsNetMask", {&kIp, "255.255.255.0"}},
          {"dhcpsGateway", {&kGateway, "192.168.0.1"}},
          {"dhcpsPriDns", {&kIp, "192.168.0.1"}},
          {"dhcpsSndDns", {&kIp, "0.0.0.0"}},
          {"dhcpsPriWins", {&kIp, "0.0.0.0"}},
          {"dhcpsSndWins", {&kIp, "0.0.0.0"}},
          {"dhcpsLeaseTime", {&kLease, "86400"}},
          {"dhcpsVlanId", {&kVlan, "1"}},
          {"dhcpServerStatus", {&kFlag, "0"}}}},
        {"system:logSettings:",
         1,
         {{"syslogStatus", {&kFlag, "0"}}, {"syslogSrvIp", {&kIp, "0.0.0.0"}}, {"syslogSrvPort", {&kPort, "514"}}}},
        {"system:remoteSettings:",
         1,
         {{"sshStatus", {&kFlag, "1"}},
          {"telnetStatus", {&kFlag, "0"}},
          {"snmpStatus", {&kFlag, "0"}},
          {"trapServerIP", {&kIp, "0.0.0.0"}},
          {"trapPort", {&kPort, "162"}},
          {"trapServerCommunity", {&kSecret, "public"}},
          {"readOnlyCommunity", {&kSecret, "public"}},
          {"readWriteCommunity", {&kSecret, "private"}}}},
        {"system:info802dot1x:authinfo:",
         1,
         {{"priRadIpAddr", {&kIp, "0.0.0.0"}},
          {"priRadPort", {&kPort, "1812"}},
          {"priRadSharedSecret", {&kSecret, ""}},
          {"sndRadIpAddr", {&kIp, "0.0.0.0"}},
          {"sndRadPort", {&kPort, "1812"}},
          {"sndRadSharedSecret", {&kSecret, ""}}}},
        {"system:info802dot1x:accntinfo:",
         1,
         {{"priAcntIpAddr", {&kIp, "0.0.0.0"}},
          {"priAcntPort", {&kPort, "1813"}},
          {"priAcntSharedSecret", {&kSecret, ""}},
          {"sndAcntIpAddr", {&kIp, "0.0.0.0"}},
          {"sndAcntPort", {&kPort, "1813"}},
          {"sndAcntSharedSecret", {&kSecret, ""}}}},
        {"system:info802dot1x:authSetting:",
         1,
         {{"reauthTime", {&kSeconds, "3600"}},
          {"wpaGroupKeyUpdateCondition", {&kFlag, "1"}},
          {"wpaGroupKeyUpdateIntervalSecond", {&kSeconds, "3600"}}}},
        {kWlan,
         1,
         {{"radioStatus", {&kFlag, "1"}},
          {"operateMode", {&kOperateMode, "2"}},
          {"apMode", {&kApMode, "0"}},
          {"channel", {&kChannel, "0"}},
          {"channelWidth", {&kWidth, "0"}},
          {"dataRate", {&kDataRate, "0"}},
          {"mcsRate", {&kMcs, "99"}},
          {"11dSupport", {&kFlag, "1"}},
          {"antenna", {&kFlag, "0"}},
          {"beaconInterval", {&kBeacon, "100"}},
          {"dtimInterval", {&kDtim, "1"}},
          {"rtsThreshold", {&kRts, "2347"}},
          {"fragLength", {&kFrag, "2346"}},
          {"preambleType", {&kFlag, "0"}},
          {"txPower", {&kPower, "0"}},
          {"guardInterval", {&kGuard, "0"}},
          {"rifsTransmission", {&kFlag, "0"}},
          {"ampdu", {&kFlag, "1"}},
          {"ampduAggrLength", {&kAggrLength, "65535"}},
          {"wmmSupport", {&kFlag, "1"}},
          {"uapsdStatus", {&kFlag, "0"}},
          {"clientSeparation", {&kSeparation, "0"}},
          {"clientSeparationDiffssid", {&kFlag, "0"}},
          {"amsdu", {&kFlag, "0"}},
          {"extProtSpec", {&kProtSpacing, "20"}},
          {"maxWirelessClients", {&kMaxClients, "64"}},
          {"rogueApDetection", {&kFlag, "0"}},
          {"rogueApDetectionPolicy", {&kRoguePolicy, "10"}},
          {"accessControlMode", {&kAclMode, "0"}}}},
        {kVap,
         8,
         {{"vapProfileName", {&kEntity32, "profile{n}"}},
          {"ssid", {&kEntity32, "Lumbrix-{n}"}},
          {"hideNetworkName", {&kFlag, "0"}},
          {"vlanID", {&kVlan, "1"}},
          {"vlanType", {&kVlanType, "0"}},
          {"vlanAccessControl", {&kFlag, "0"}},
          {"vlanAccessControlPolicy", {&kFlag, "0"}},
          {"clientSeparation", {&kSeparation, "0"}},
          {"vapProfileStatus", {&kFlag, "0"}},
          {"authenticationType", {&kAuth, "32"}},
          {"encryption", {&kEncryption, "4"}},
          {"wepKeyType", {&kWepKeyType, "64"}},
          {"wepKey1", {&kSecret, ""}},
          {"wepKey2", {&kSecret, ""}},
          {"wepKey3", {&kSecret, ""}},
          {"wepKey4", {&kSecret, ""}},
          {"wepPassPhrase", {&kSecret, ""}},
          {"wepKeyNo", {&kWepKeyNo, "1"}},
          {"presharedKey", {&kSecret, ""}}}},
        {kSta,
         1,
         {{"ssid", {&kEntity32, "Lumbrix-uplink"}},
          {"authenticationType", {&kAuth, "0"}},
          {"encryption", {&kEncryption, "0"}},
          {"wepKeyType", {&kWepKeyType, "64"}},
          {"wepKey1", {&kSecret, ""}},
          {"wepKey2", {&kSecret, ""}},
          {"wepKey3", {&kSecret, ""}},
          {"wepKey4", {&kSecret, ""}},
          {"wepPassPhrase", {&kSecret, ""}},
          {"wepKeyNo", {&kWepKeyNo, "1"}},
          {"presharedKey", {&kSecret, ""}},
          {"macClone", {&kFlag, "0"}},
          {"macCloneAddr", {&kMac, "00-00-00-00-00-00"}}}},
        {kWds,
         4,
         {{"wdsProfileName", {&kEntity32, "bridge{n}"}},
          {"wdsProfileStatus", {&kFlag, "0"}},
          {"remoteMacAddress", {&kMac, "00-00-00-00-00-00"}},
          {"wdsAuthenticationtype", {&kWdsAuth, "0"}},
          {"wdsEncryption", {&kWdsEncryption, "0"}},
          {"wdsWepKeyType", {&kWepKeyType, "64"}},
          {"wdsWepKey", {&kSecret, ""}},
          {"wdsWepPassPhrase", {&kSecret, ""}},
          {"wdsPresharedkey", {&kSecret, ""}}}},
    };
}

// WMM parameters per access category 1..4 (best effort, background, video,
// voice): the AP's own, then those announced to stations.
struct Wmm {
    // Default texts for one access category; the arrays below are indexed by category minus one.
    std::string_view aifs, cwmin, cwmax, limit;
};
constexpr std::array<Wmm, 4> kWmmAp = {
    {{"3", "15", "63", "0"}, {"7", "15", "1023", "0"}, {"1", "7", "15", "3008"}, {"1", "3", "7", "1504"}}};
constexpr std::array<Wmm, 4> kWmmSta = {
    {{"3", "15", "1023", "0"}, {"7", "15", "1023", "0"}, {"2", "7", "15", "3008"}, {"2", "3", "7", "1504"}}};

// The search restarts after the inserted text, so a replacement that contains `from` is not
// matched again.
void replace_all(std::string& s, std::string_view from, std::string_view to)
{
    for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
        s.replace(p, from.size(), to);
}

// Expands every group over its indexes, adds the WMM keys and sorts the lot by key.
std::vector<KeyDef> build_defs()
{
    std::vector<KeyDef> defs;
    for (const Group& g : groups())
        for (int i = 0; i < g.count; ++i)
            for (const auto& [name, td] : g.keys) {
                std::string key = std::string(g.prefix) + std::string(name);
                std::string def(td.second);
                replace_all(key, "{i}", std::to_string(i));
                replace_all(def, "{n}", std::to_string(i + 1));
                // A secret with a non-empty default, such as trapServerCommunity "public", keeps
                // an empty def and carries the default in its fourth field, for factory_settings
                // to seal.
                if (is_secret(*td.first) && !def.empty())
                    defs.push_back({std::move(key), td.first, "", std::move(def)});
                else
                    defs.push_back({std::move(key), td.first, std::move(def)});
            }
    // Builds keys such as "system:wmmSettings:wmmApEdcaSettingTable:wlan0:1:wmmApEdcaAifs", four
    // per category.
    const auto wmm = [&](std::string_view table, std::string_view stem, std::string_view limit_name,
                         const std::array<Wmm, 4>& vals) {
        for (int a = 1; a <= 4; ++a) {
            std::string p =
                "system:wmmSettings:" + std::string(table) + ":wlan0:" + std::to_string(a) + ":" + std::string(stem);
            const Wmm& v = vals[a - 1];
            defs.push_back({p + "Aifs", &kAifs, std::string(v.aifs)});
            defs.push_back({p + "CwMin", &kCw, std::string(v.cwmin)});
            defs.push_back({p + "CwMax", &kCw, std::string(v.cwmax)});
            defs.push_back({p + std::string(limit_name), &kBurst, std::string(v.limit)});
        }
    };
    // The AP table names its burst key MaxBurst and the station table names it TxopLimit; both use
    // kBurst.
    wmm("wmmApEdcaSettingTable", "wmmApEdca", "MaxBurst", kWmmAp);
    wmm("wmmStaEdcaSettingTable", "wmmStaEdca", "TxopLimit", kWmmSta);
    // Only the first security profile is on when the device is new.
    for (KeyDef& d : defs)
        if (d.key == "system:vapSettings:vapSettingTable:wlan0:vap0:vapProfileStatus")
            d.def = "1";
    // find_key's binary search depends on this order.
    std::sort(defs.begin(), defs.end(), [](const KeyDef& a, const KeyDef& b) { return a.key < b.key; });
    return defs;
}

// Accepts only 1 to 10 ASCII digits, so signs, spaces and empty text fail; a ten-digit number
// beyond the range of long fails through from_chars' error.
bool parse_long(std::string_view s, long& out)
{
    if (s.empty() || s.size() > 10 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    return std::from_chars(s.data(), s.data() + s.size(), out).ec == std::errc{};
}

// Splits on single spaces; "1 5 10" holds "5" but not "51" and not "".
bool has_word(std::string_view words, std::string_view w)
{
    while (!words.empty()) {
        std::size_t sp = words.find(' ');
        if (words.substr(0, sp) == w)
            return true;
        if (sp == std::string_view::npos)
            break;
        words.remove_prefix(sp + 1);
    }
    return false;
}

bool is_ipv4(std::string_view s)
{
    int fields = 0;
    while (true) {
        std::size_t dot = s.find('.');
        long v = 0;
        // parse_long alone would admit "0000"; the size check keeps a field to three digits.
        if (!parse_long(s.substr(0, dot), v) || v > 255 || s.substr(0, dot).size() > 3)
            return false;
        ++fields;
        if (dot == std::string_view::npos)
            break;
        s.remove_prefix(dot + 1);
    }
    return fields == 4;
}

// Six two-digit hex pairs joined by '-', in either letter case.
bool is_mac(std::string_view s)
{
    if (s.size() != 17)
        return false;
    for (std::size_t i = 0; i < 17; ++i)
        if (i % 3 == 2 ? s[i] != '-' : !std::isxdigit(static_cast<unsigned char>(s[i])))
            return false;
    return true;
}

// Takes a ctype-style predicate; each char goes through unsigned char first so high bytes are not
// passed as negative values.
bool chars_all(std::string_view s, int (*pred)(int))
{
    return std::all_of(s.begin(), s.end(), [&](char c) { return pred(static_cast<unsigned char>(c)) != 0; });
}

int is_name_char(int c)
{
    return std::isalnum(c) || c == '-';
}
int is_visible(int c)
{
    return c > ' ' && c < 0x7f;
}

// "015" picks the same numbered choice as "15": the shell stores numbers as typed.
std::string_view without_leading_zeros(std::string_view v)
{
    // "015" gives "15", "000" gives the last "0", and text that is empty or not all digits is
    // returned as it is.
    if (v.empty() || !chars_all(v, [](int c) { return std::isdigit(c); }))
        return v;
    std::size_t first = v.find_first_not_of('0');
    return first == std::string_view::npos ? v.substr(v.size() - 1) : v.substr(first);
}

}  // namespace

// Decides by kind alone: choice by word, integer by range and step, and the string kinds by length
// and character set.
bool valid(const Type& t, std::string_view v)
{
    // Counts bytes, which is why kEntity32 allows 32 × 6.
    const auto len_ok = [&] { return long(v.size()) >= t.lo && long(v.size()) <= t.hi; };
    long n = 0;
    switch (t.kind) {
    case Kind::choice:
        // Tries the text as typed first, so a word list that itself holds leading zeros still
        // matches.
        return !v.empty() && (has_word(t.words, v) || has_word(t.words, without_leading_zeros(v)));
    case Kind::integer:
        return parse_long(v, n) && n >= t.lo && n <= t.hi && n % t.step == 0;
    case Kind::ipv4:
        return is_ipv4(v);
    case Kind::mac:
        return is_mac(v);
    case Kind::name:
        return len_ok() && chars_all(v, is_name_char);
    case Kind::alnum:
        return len_ok() && chars_all(v, [](int c) { return std::isalnum(c); });
    case Kind::text:
        // Text must be printable UTF-8 with no spaces.
        return len_ok() && dbcom::utf8_printable(v) && v.find(' ') == std::string_view::npos;
    case Kind::secret:
    case Kind::fact:
        return len_ok() && chars_all(v, is_visible);
    case Kind::country:
        return find_country(v) != nullptr;
    }
    return false;
}

dbcom::ErrorCode refusal(const Type& t, std::string_view v)
{
    // A text value with an unprintable character gets invalid_character rather than its Type's own
    // code, so a URL holding a control character is not reported as a bad URL.
    return t.kind == Kind::text && !dbcom::utf8_printable(v) ? kErrCharacter : t.error;
}

const std::vector<KeyDef>& key_defs()
{
    // Built once, on the first call.
    static const std::vector<KeyDef> defs = build_defs();
    return defs;
}

// Exact match only: a key whose prefix matches but which is not itself a listed key gives null.
const KeyDef* find_key(std::string_view key)
{
    const auto& defs = key_defs();
    auto it =
        std::lower_bound(defs.begin(), defs.end(), key, [](const KeyDef& d, std::string_view k) { return d.key < k; });
    return it != defs.end() && it->key == key ? &*it : nullptr;
}

// Matches keys of the form "<prefix>:<MAC>", which are exactly 18 characters longer than the
// prefix.
const Table* find_table_of(std::string_view key)
{
    static constexpr std::array<Table, 2> kTables = {{{kAclTable, 256}, {kKnownApTable, 256}}};
    for (const Table& t : kTables)
        if (key.size() == t.prefix.size() + 18 && key.starts_with(t.prefix) && key[t.prefix.size()] == ':') {
            std::string_view mac = key.substr(t.prefix.size() + 1);
            // Lowercase hex letters are refused, so each address has only one spelling as a key.
            if (is_mac(mac) && std::none_of(mac.begin(), mac.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
                return &t;
        }
    return nullptr;
}

// Each setting is paired with the monitor key whose value replaces it, both at boot and in
// factory_settings.
const std::vector<std::pair<std::string_view, std::string_view>>& fact_settings()
{
    static const std::vector<std::pair<std::string_view, std::string_view>> kFacts = {
        {"system:basicSettings:sysMacAddress", "system:monitor:ethernetMacAddress"},
        {"system:basicSettings:sysVersion", "system:monitor:sysVersion"},
    };
    return kFacts;
}

// Yields one (key, value) pair per KeyDef, in key order, with the device's own values in place of
// the generic defaults.
std::vector<std::pair<std::string, std::string>> factory_settings(const FactoryFacts& f)
{
    // The last four hex digits of the radio's address tell neighbouring
    // devices apart in the first SSID; the AP name stays the product's own.
    std::string tail;
    // Takes the last five characters of the address and drops hyphens, so "00-11-22-33-AB-CD"
    // gives "ABCD" and the first SSID becomes "Lumbrix-ABCD"; an empty address leaves "Lumbrix-1".
    for (char c : f.wlan_mac.substr(f.wlan_mac.size() >= 5 ? f.wlan_mac.size() - 5 : 0))
        if (c != '-')
            tail += c;
    std::vector<std::pair<std::string, std::string>> out;
    for (const KeyDef& d : key_defs()) {
        std::string v = d.def;
        // At most one branch applies; the ":vap" test keeps the station's presharedKey out of the
        // encrypted profile key.
        if (d.key == "system:vapSettings:vapSettingTable:wlan0:vap0:ssid" && !tail.empty())
            v = "Lumbrix-" + tail;
        else if (d.key == "system:basicSettings:adminPasswd")
            v = f.encrypted_admin;
        else if (d.key.ends_with(":presharedKey") && d.key.find(":vap") != std::string::npos)
            v = f.encrypted_psk;
        else if (!d.factory_secret.empty() && f.seal)
            v = f.seal(d.factory_secret).value_or("");
        // A device_info entry for the mapped monitor key overrides every branch above; if several
        // match, the last one wins.
        for (const auto& [setting, fact] : fact_settings())
            if (d.key == setting)
                for (const auto& [k, fv] : f.device_info)
                    if (k == fact)
                        v = fv;
        out.emplace_back(d.key, std::move(v));
    }
    return out;
}

}  // namespace confd

// Derivation of the monitor keys. The simulated neighbourhood (access points
// in range, stations associated) is fixed per device: it follows from the
// device's own MAC address, so that two runs of one device see the same
// neighbours, and from the settings (radio, operation mode, access control,
// client limit, enabled profiles).
#include "monitor.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "codec.h"
#include "regulatory.h"
#include "settings.h"

namespace confd {

namespace {

// The prefix of every per-radio setting, which wlan() puts before the field name.
constexpr std::string_view kWlan = "system:wlanSettings:wlanSettingTable:wlan0:";

std::string wlan(const Settings& s, std::string_view k)
{
    return std::string(s.value(std::string(kWlan) + std::string(k)));
}

std::string line(std::string_view key, std::string_view value)
{
    // The escaped key, one blank, the escaped value and a newline: the plain line form that
    // member() and last() use.
    return dbcom::escape_name(key) + ' ' + dbcom::escape_value(value) + '\n';
}

// A field that the displays shorten by one character: the escaped blank is
// that character. A unit follows as the third word, "\" standing for a blank.
std::string field(std::string_view key, std::string_view value, std::string_view unit = {})
{
    std::string t = dbcom::escape_name(key) + ' ' + dbcom::escape_value(value) + "\\ ";
    if (!unit.empty()) {
        t += '\\';
        t += unit;
    }
    t += '\n';
    return t;
}

std::string mac_text(std::uint64_t v)
{
    char b[18];
    // Six upper-case hex pairs joined by dashes, top byte first. 18 bytes hold the 17 characters
    // and the terminator.
    std::snprintf(b, sizeof b, "%02X-%02X-%02X-%02X-%02X-%02X", unsigned(v >> 40) & 0xff, unsigned(v >> 32) & 0xff,
                  unsigned(v >> 24) & 0xff, unsigned(v >> 16) & 0xff, unsigned(v >> 8) & 0xff, unsigned(v) & 0xff);
    return b;
}

std::uint64_t parse_mac(std::string_view m)
{
    // Takes every hex digit and skips anything else, so "aa:bb:cc:dd:ee:ff" and
    // "AA-BB-CC-DD-EE-FF" both give 0xAABBCCDDEEFF. Text with no digits gives 0, and more than
    // twelve digits keeps the last twelve.
    std::uint64_t v = 0;
    for (char c : m) {
        int d = (c >= '0' && c <= '9')   ? c - '0'
                : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                         : -1;
        if (d >= 0)
            v = (v << 4) | unsigned(d);
    }
    return v & 0xffffffffffffULL;
}

std::string upper(std::string s)
{
    // Changes ASCII letters only.
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return s;
}

std::string u64(std::uint64_t v)
{
    return std::to_string(v);
}

// A neighbouring access point, as the radio hears it.
struct Neighbour {
    // Fills bits 8 to 31 of the neighbour's address in neighbour_mac.
    std::uint64_t mac_low;  // added to a base that differs per device
    std::string_view ssid;  // entity form, as SSIDs are stored
    int channel;
    std::string_view band, rate, privacy, group, pairwise, keymgmt, preauth, proto;
    // Beacons per second, which set the beacon count ap_lists reports.
    int beacons_per_s;
};

// Five fixed neighbours. Their channels also decide the automatic channel in current_channel.
constexpr std::array<Neighbour, 5> kNeighbours = {{
    {0x0A1B2C, "Corner&nbsp;Cafe", 1, "11ng", "130", "on", "CCMP", "CCMP", "PSK", "0", "WPA2", 10},
    {0x33D401, "HomeNet", 6, "11ng", "144", "on", "TKIP", "CCMP", "PSK", "0", "WPA/WPA2", 10},
    {0x5E7F90, "Office-5F", 6, "11ng", "300", "on", "CCMP", "CCMP", "802.1X", "1", "WPA2", 10},
    {0x12ABCD, "guest", 11, "11bg", "54", "off", "NONE", "NONE", "NONE", "0", "OPEN", 10},
    {0x7788EE, "Printer_AP", 1, "11b", "11", "on", "WEP", "WEP", "NONE", "0", "WEP", 5},
}};

std::uint64_t neighbour_mac(const Neighbour& n, std::uint64_t seed)
{
    // Locally administered unicast addresses, distinct per device.
    return (0x02ULL << 40) | ((seed & 0xffULL) << 32) | (std::uint64_t(n.mac_low) << 8) | ((seed >> 8) & 0xffULL);
}

struct Station {
    std::uint64_t mac;
    std::string_view mode;  // best mode the station can do
    int rssi, snr, idle;
    std::string_view rate;
    int assoc_offset_s;
};

std::vector<Station> stations_for(std::uint64_t seed)
{
    // The top byte is 06, then the seed's low 16 bits, with each station's 24-bit constant below.
    // Seed ...1234 makes the first station 06-12-34-10-01-A1.
    const std::uint64_t base = (0x06ULL << 40) | ((seed & 0xffffULL) << 24);
    return {{base | 0x1001A1, "11ng", -48, 40, 2, "130", 754},
            {base | 0x2002B2, "11ng", -61, 27, 14, "65", 3120},
            {base | 0x3003C3, "11bg", -70, 18, 40, "24", 95}};
}

// Which stations are associated now: none with the radio off or in the
// modes that take no stations; only trusted ones under local access
// control; at most the client limit.
std::vector<Station> associated(const Settings& s, std::uint64_t seed)
{
    std::vector<Station> out;
    const std::string ap_mode = wlan(s, "apMode");
    // Only apMode values 0, 2 and 3 take stations, and only with the radio on.
    if (wlan(s, "radioStatus") != "1" || (ap_mode != "0" && ap_mode != "2" && ap_mode != "3"))
        return out;
    if (s.value("system:vapSettings:vapSettingTable:wlan0:vap0:vapProfileStatus") != "1")
        return out;
    const bool local_acl = wlan(s, "accessControlMode") == "1";
    // A missing or non-numeric client limit reads as 0, so no station is associated.
    const int limit = std::atoi(wlan(s, "maxWirelessClients").c_str());
    for (const Station& st : stations_for(seed)) {
        // Under local access control, a station is associated only when its address, in the dash
        // form, has an entry in the access-control table.
        if (local_acl && s.value(std::string(kAclTable) + ":" + mac_text(st.mac)).empty())
            continue;
        // Stations are taken in table order, so a limit of 2 keeps the first two that pass.
        if (int(out.size()) >= limit)
            break;
        out.push_back(st);
    }
    return out;
}

int current_channel(const Settings& s, const Country& c)
{
    // Any positive setting is used as it stands. Zero or non-numeric text means automatic.
    const int set = std::atoi(wlan(s, "channel").c_str());
    if (set > 0)
        return set;
    // Automatic: the least crowded of the non-overlapping channels.
    int best = 1, best_count = 1 << 30;
    // The table puts two neighbours on 1, two on 6 and one on 11. So 11 wins where the country
    // allows it, and otherwise 1 wins the tie with 6, because only a strictly smaller count
    // replaces the best.
    for (int ch : {1, 6, 11}) {
        if (ch > c.last_channel)
            continue;
        int n = int(std::count_if(kNeighbours.begin(), kNeighbours.end(),
                                  [&](const Neighbour& nb) { return nb.channel == ch; }));
        if (n < best_count) {
            best = ch;
            best_count = n;
        }
    }
    return best;
}

std::string channel_text(int ch)
{
    // Channel number, a slash, then the frequency from channel_mhz with "MHz" after it.
    return std::to_string(ch) + "/" + std::to_string(channel_mhz(ch)) + "MHz";
}

std::string mode_word(std::string_view code)
{
    // "0" gives 11b and "1" gives 11bg. Every other code, empty included, gives 11ng.
    return code == "0" ? "11b" : code == "1" ? "11bg" : "11ng";
}

bool under(std::string_view key, std::string_view prefix)
{
    // Matches the prefix at a name boundary: "a:b" and "a" are under "a", but "ab" is not.
    return key.starts_with(prefix) && (key.size() == prefix.size() || key[prefix.size()] == ':');
}

}  // namespace

namespace detail {

// Where the lines go, and which are wanted: text is only built for those.
struct Out {
    // Exactly one of lines and text is set. put appends to text when it is set, and to lines
    // otherwise.
    std::vector<MonitorLine>* lines = nullptr;
    std::string* text = nullptr;
    MonitorQuery q;
    const std::vector<std::pair<std::string, std::string>>* facts = nullptr;
    // Stays set for later lines until the named key matches again, so every later line under the
    // name counts as one of the member's fields.
    bool member_open = false;  // a get matched a member: its fields follow

    bool wants(std::string_view key, bool is_member)
    {
        // all wants every line. subtree wants the name and anything under it. get wants the exact
        // name, plus the fields under it when that key was a member.
        switch (q.mode) {
        case MonitorQuery::all:
            return true;
        case MonitorQuery::subtree:
            return under(key, q.name);
        case MonitorQuery::get:
            if (key == q.name) {
                member_open = is_member;
                return true;
            }
            return member_open && key.size() > q.name.size() && under(key, q.name);
        }
        return false;
    }
    // Whether any line of a section could be wanted: whole sections are
    // skipped for a request that names something else.
    bool may(std::string_view section) const
    {
        // True when the request lies inside the section or the section inside the request. A
        // request for system:monitor:apList:knownApTable opens the section system:monitor:apList.
        return q.mode == MonitorQuery::all || under(q.name, section) || under(section, q.name);
    }

    // Builds the text only for a wanted line.
    template <typename Make> void put(std::string key, bool is_member, Make&& make)
    {
        // make runs only for a wanted line, so text nobody asked for is never built.
        if (!wants(key, is_member))
            return;
        std::string t = make(key);
        if (text)
            *text += t;
        else
            lines->push_back({std::move(key), std::move(t), is_member});
    }
    // A derived key, unless the device's facts state it: facts win.
    void derived(std::string key, std::string_view value)
    {
        // A linear search of the facts for each derived key.
        if (std::none_of(facts->begin(), facts->end(), [&](const auto& f) { return f.first == key; }))
            add(std::move(key), value);
    }
    void add(std::string key, std::string_view value)
    {
        if (!value.empty())  // an empty value is reported as no value at all
            last(std::move(key), value);
    }
    void member(std::string key, std::string_view id)
    {
        // A member's value is its own identifier.
        put(std::move(key), true, [&](const std::string& k) { return line(k, id); });
    }
    void shortened(std::string key, std::string_view value, std::string_view unit = {})
    {
        put(std::move(key), false, [&](const std::string& k) { return field(k, value, unit); });
    }
    void last(std::string key, std::string_view value)
    {
        put(std::move(key), false, [&](const std::string& k) { return line(k, value); });
    }
};

}  // namespace detail

namespace {

using detail::Out;

void ap_lists(Out& o, const Settings& s, std::uint64_t seed, double t)
{
    const bool radio = wlan(s, "radioStatus") == "1";
    const std::string base = "system:monitor:apList:";
    std::string detected, known, unknown;
    for (const Neighbour& n : kNeighbours) {
        if (!radio)
            break;
        const std::string id = mac_text(neighbour_mac(n, seed));
        const bool is_known = !s.value(std::string(kKnownApTable) + ":" + id).empty();
        (detected.empty() ? detected : detected += ";") += id;
        (is_known ? (known.empty() ? known : known += ";") : (unknown.empty() ? unknown : unknown += ";")) += id;
    }
    // The lists are joined with semicolons. With the radio off all three are empty, and add drops
    // them, so no table keys appear.
    o.add(base + "detectedApTable:wlan0", detected);
    o.add(base + "knownApTable:wlan0", known);
    o.add(base + "unknownApTable:wlan0", unknown);
    if (!radio)
        return;
    for (const Neighbour& n : kNeighbours) {
        const std::string id = mac_text(neighbour_mac(n, seed));
        // Beacons received in t seconds plus a base of 1000, truncated: t = 12.5 at 10 per second
        // gives 1125.
        const std::string beacons = u64(std::uint64_t(t * n.beacons_per_s) + 1000);
        const std::string ch = std::to_string(n.channel);
        const std::string k = base + "detectedApTable:wlan0:" + id;
        o.member(k, id);
        const std::pair<std::string_view, std::string_view> f[] = {{"apMac", id},
                                                                   {"apSsid", n.ssid},
                                                                   {"apPrivacy", n.privacy},
                                                                   {"apBand", n.band},
                                                                   {"apChannel", ch},
                                                                   {"apRate", n.rate},
                                                                   {"apBcIntrvl", "100"},
                                                                   {"apNumBcn", beacons},
                                                                   {"apLastBcn", "0.1"},
                                                                   {"apGroupCipher", n.group},
                                                                   {"apPairwiseCipher", n.pairwise},
                                                                   {"apAuthKeymgmt", n.keymgmt},
                                                                   {"apRsnCapPreauth", n.preauth}};
        for (const auto& [name, v] : f)
            o.shortened(k + ":" + std::string(name), v);
        // The last field uses the plain line form, without the shortening blank.
        o.last(k + ":apAuthProto", n.proto);

        // Each neighbour appears a second time under the known or unknown table, with field names
        // such as knownApSsid or unknownApMac.
        const bool is_known = !s.value(std::string(kKnownApTable) + ":" + id).empty();
        const std::string table = is_known ? "knownApTable" : "unknownApTable";
        const std::string stem = is_known ? "knownAp" : "unknownAp";
        const std::string lk = base + table + ":wlan0:" + id;
        o.member(lk, id);
        const std::pair<std::string_view, std::string_view> g[] = {
            {"Mac", id},      {"Ssid", n.ssid},    {"Privacy", n.privacy}, {"Band", n.band},  {"Channel", ch},
            {"Rate", n.rate}, {"BcIntrvl", "100"}, {"NumBcn", beacons},    {"LastBcn", "0.1"}};
        for (const auto& [name, v] : g)
            o.shortened(lk + ":" + stem + std::string(name), v);
    }
}

std::string clock_text(std::uint64_t s)
{
    char b[32];
    // Hours do not wrap at 24: 90061 seconds gives "25:01:01".
    std::snprintf(b, sizeof b, "%02llu:%02llu:%02llu", (unsigned long long)(s / 3600),
                  (unsigned long long)(s / 60 % 60), (unsigned long long)(s % 60));
    return b;
}

std::string_view cipher_of(std::string_view enc)
{
    // "1" gives WEP, "2" TKIP, "4" or "6" CCMP, and any other code NONE.
    return enc == "1" ? "WEP" : enc == "2" ? "TKIP" : enc == "4" || enc == "6" ? "CCMP" : "NONE";
}

// What the station lists share: who is associated, and how.
struct Association {
    std::vector<Station> stations;
    std::string net;  // the management network, "a.b.c."
    std::string ssid, bssid, op_mode, width, cipher;
    double t;
    int channel;
};

Association association(const Settings& s, std::uint64_t seed, double t, int channel, const Addressing& a,
                        std::string_view wlan_mac)
{
    // The width reads 40MHz only when operateMode is "2" and channelWidth is not "0".
    const std::string op_mode = wlan(s, "operateMode");
    return {associated(s, seed),
            a.ip.substr(0, a.ip.rfind('.') + 1),
            std::string(s.value("system:vapSettings:vapSettingTable:wlan0:vap0:ssid")),
            upper(std::string(wlan_mac)),
            op_mode,
            wlan(s, "channelWidth") == "0" || op_mode != "2" ? "20MHz" : "40MHz",
            std::string(cipher_of(s.value("system:vapSettings:vapSettingTable:wlan0:vap0:encryption"))),
            t,
            channel};
}

const std::string kStationLists = "system:monitor:stationList:";

void detected_stations(Out& o, const Association& as)
{
    std::string ids;
    for (const Station& st : as.stations)
        (ids.empty() ? ids : ids += ";") += mac_text(st.mac);
    o.add(kStationLists + "detectedStaList:wlan0", ids);
    int aid = 0;
    for (const Station& st : as.stations) {
        const std::string id = mac_text(st.mac);
        const std::string k = kStationLists + "detectedStaList:wlan0:" + id;
        // Whole seconds of uptime plus the station's offset: t = 100.7 with offset 754 gives 854,
        // shown as "00:14:14".
        const std::uint64_t up = std::uint64_t(as.t) + std::uint64_t(st.assoc_offset_s);
        // In operating mode "2" each station reports its own best mode. Otherwise every station
        // reports the radio's mode word.
        const std::string mode = as.op_mode == "2" ? std::string(st.mode) : mode_word(as.op_mode);
        // Addresses follow list position from .101 up. aid rises after this, so the first station
        // has address .101 and AID 1.
        const std::string ip = as.net + std::to_string(101 + aid);
        ++aid;
        o.member(k, id);
        struct F {
            std::string_view name;
            std::string value;
            std::string_view unit;
        };
        // The sequence numbers stay below 4096, and the byte counts grow linearly with the
        // association time.
        const F f[] = {{"macAddress", id, {}},
                       {"clientIpaddr", ip, {}},
                       {"associationTime", clock_text(up), {}},
                       {"clientWirelessMode", mode, {}},
                       {"associatedSsid", as.ssid, {}},
                       {"associatedBssid", as.bssid, {}},
                       // "Channel" before "clientChannelWidth": the display takes the
                       // first line whose name contains the field it looks for.
                       {"Channel", std::to_string(as.channel), {}},
                       {"clientChannelWidth", as.width, {}},
                       {"associatedSNR", std::to_string(st.snr), "dB"},
                       {"stationStatus", "associated", {}},
                       {"Rssi", std::to_string(st.rssi), "dBm"},
                       {"Idle", std::to_string(st.idle), "sec"},
                       {"txDataRate", std::string(st.rate), "Mbps"},
                       {"State", "ASSOC", {}},
                       {"Type", "STA", {}},
                       {"AID", std::to_string(aid), {}},
                       {"TxSeq", u64((up * 37) % 4096), {}},
                       {"RxSeq", u64((up * 29) % 4096), {}},
                       {"Capability", "ESS,WMM", {}},
                       {"Cipher", as.cipher, {}},
                       {"RecvPayloadBytes", u64(up * 5200), {}}};
        for (const F& x : f)
            o.shortened(k + ":" + std::string(x.name), x.value, x.unit);
        // The last field uses the plain line form.
        o.last(k + ":TransPayloadBytes", u64(up * 31000));
    }
}

// Trusted stations: every entry of the local access-control table,
// associated or not.
void trusted_stations(Out& o, const Settings& s, const Association& as)
{
    std::string trusted;
    std::vector<std::string> trusted_ids;
    const auto& all = s.all();
    // The map is ordered, so lower_bound starts the scan at the table, and it stops at the first
    // key without that prefix. The table's own key is skipped.
    for (auto it = all.lower_bound(kAclTable); it != all.end() && it->first.starts_with(kAclTable); ++it) {
        if (it->first.size() <= kAclTable.size())
            continue;
        trusted_ids.push_back(it->first.substr(kAclTable.size() + 1));
        (trusted.empty() ? trusted : trusted += ";") += trusted_ids.back();
    }
    o.add(kStationLists + "trustedStaList:wlan0", trusted);
    for (const std::string& id : trusted_ids) {
        // Matched by the dash-form address text.
        auto st = std::find_if(as.stations.begin(), as.stations.end(),
                               [&](const Station& x) { return mac_text(x.mac) == id; });
        const bool on = st != as.stations.end();
        const std::string k = kStationLists + "trustedStaList:wlan0:" + id;
        // A station that is not associated shows 00:00:00 and 0.0.0.0. An associated one gets the
        // same position-based address as in the detected list.
        const std::uint64_t up = on ? std::uint64_t(as.t) + std::uint64_t(st->assoc_offset_s) : 0;
        const std::string ip = on ? as.net + std::to_string(101 + (st - as.stations.begin())) : "0.0.0.0";
        o.member(k, id);
        const std::pair<std::string_view, std::string> f[] = {{"macAddress", id},
                                                              {"clientIpaddr", ip},
                                                              {"associationTime", clock_text(up)},
                                                              {"clientWirelessMode", on ? std::string(st->mode) : "-"},
                                                              {"associatedSsid", on ? as.ssid : "-"},
                                                              {"associatedBssid", on ? as.bssid : "-"},
                                                              {"clientChannelWidth", on ? as.width : "-"},
                                                              {"stationStatus", on ? "associated" : "disassociated"}};
        for (const auto& [name, v] : f)
            o.shortened(k + ":" + std::string(name), v);
    }
}

}  // namespace

Addressing addressing(const Settings& s, std::uint64_t seed)
{
    if (s.value("system:basicSettings:dhcpClientStatus") == "1") {
        // The lease a DHCP server on the uplink hands out.
        const unsigned host = 20 + unsigned(seed % 200);
        return {"10.0.0." + std::to_string(host), "255.255.255.0", "10.0.0.1", "10.0.0.1", "0.0.0.0"};
    }
    return {std::string(s.value("system:basicSettings:ipAddr")),
            std::string(s.value("system:basicSettings:netmaskAddr")),
            std::string(s.value("system:basicSettings:gatewayAddr")),
            std::string(s.value("system:basicSettings:priDnsAddr")),
            std::string(s.value("system:basicSettings:sndDnsAddr"))};
}

Monitor::Monitor(std::vector<std::pair<std::string, std::string>> facts) : facts_(std::move(facts))
{
    // A missing fact, or one with no hex digits, gives 0, and a fixed address is used instead so
    // the neighbourhood stays defined.
    seed_ = parse_mac(fact("system:monitor:macAddress:wlan0"));
    if (seed_ == 0)
        seed_ = 0x024C58000001ULL;
}

std::string_view Monitor::fact(std::string_view key) const
{
    // The first fact with that key wins. A missing key gives an empty view.
    for (const auto& [k, v] : facts_)
        if (k == key)
            return v;
    return {};
}

// Counter slots.
enum { kRxUni, kTxUni, kRxBr, kTxBr, kRxMul, kTxMul, kRxBytes, kTxBytes, kLanRx, kLanTx, kLanRxBytes, kLanTxBytes };

void Monitor::advance(const Settings& s, double uptime_s)
{
    // A time earlier than the last one adds nothing and does not move last_s_ back. From last 10,
    // a call at 8 adds nothing and a call at 12 adds 2 seconds.
    const double dt = std::max(0.0, uptime_s - last_s_);
    last_s_ = std::max(last_s_, uptime_s);
    const bool radio = wlan(s, "radioStatus") == "1";
    // Rates use the settings at call time for the whole interval since the last call.
    const double n = double(associated(s, seed_).size());
    // Packets per second of each kind; the radio's share stops with it.
    const double rates[] = {
        radio ? 180 * n : 0, radio ? 240 * n : 0, radio ? 2.0 : 0,           radio ? 10.0 : 0,
        radio ? 1.0 + n : 0, radio ? 3.0 : 0,     radio ? 180 * n * 420 : 0, radio ? 240 * n * 900 + 13 * 120 : 0,
        60 + 240 * n,        45 + 180 * n,        (60 + 240 * n) * 880,      (45 + 180 * n) * 430};
    // With the radio on, 2 stations and dt = 0.5, unicast receive grows by 180 and LAN receive by
    // 270. Fractions accumulate and are truncated only when shown.
    for (std::size_t i = 0; i < std::size(rates); ++i)
        counters_[i] += rates[i] * dt;
}

std::vector<MonitorLine> Monitor::snapshot(const Settings& s, double uptime_s) const
{
    std::vector<MonitorLine> v;
    Out o{&v, nullptr, {}, &facts_};
    generate(o, s, uptime_s);
    return v;
}

void Monitor::emit(const Settings& s, double uptime_s, MonitorQuery q, std::string& out) const
{
    Out o{nullptr, &out, q, &facts_};
    generate(o, s, uptime_s);
}

void Monitor::generate(Out& o, const Settings& s, double uptime_s) const
{
    // Facts under the monitor prefix are reported first, as given. Empty ones are dropped.
    for (const auto& [k, val] : facts_)
        if (k.starts_with(kMonitorPrefix))
            o.add(k, val);

    const Addressing a = addressing(s, seed_);
    o.derived("system:monitor:ipAddress", a.ip);
    o.derived("system:monitor:subNetMask", a.mask);
    o.derived("system:monitor:defaultGateway", a.gateway);
    o.derived("system:monitor:primaryDNS", a.dns1);
    o.derived("system:monitor:secondaryDNS", a.dns2);

    // A whole section is skipped unless the request could reach it, so its values are never
    // computed.
    if (o.may("system:monitor:40MhzSupport"))
        for (const Country& c : countries())
            o.derived("system:monitor:40MhzSupport:wlan0:" + std::string(c.code), c.ht40 ? "yes" : "no");
    const Country* c = find_country(s.value("system:basicSettings:sysCountryRegion"));
    // A setting that names no known country falls back to the entry find_country gives for "5100".
    if (!c)
        c = find_country("5100");
    if (o.may("system:monitor:channel20MHz")) {
        o.derived("system:monitor:channel20MHz:11b", channel_list(*c, Band::b));
        o.derived("system:monitor:channel20MHz:11bg", channel_list(*c, Band::bg));
        o.derived("system:monitor:channel20MHz:11ng", channel_list(*c, Band::ng20));
    }
    if (o.may("system:monitor:channel40MHz"))
        o.derived("system:monitor:channel40MHz:11ng", channel_list(*c, Band::ng40));
    // Computed once and reused for the station lists' Channel field.
    const int channel = current_channel(s, *c);
    o.derived("system:monitor:currentChannel:wlan0", channel_text(channel));

    // The counters under the names the statistics displays read, and under
    // those the key-to-word table gives them.
    std::uint64_t k[std::size(counters_)];
    for (std::size_t i = 0; i < std::size(counters_); ++i)
        k[i] = std::uint64_t(counters_[i]);
    // Each counter is reported under both roots. A root is skipped when neither its wlan0 part nor
    // its lan part could be wanted.
    for (const std::string root : {"system:monitor:stats:", "system:monitor:"}) {
        if (!o.may(root + "wlan0") && !o.may(root + "lan"))
            continue;
        const std::string w = root + "wlan0:";
        o.derived(w + "wlanRecvUnicastPacket", u64(k[kRxUni]));
        o.derived(w + "wlanTransUnicastPacket", u64(k[kTxUni]));
        o.derived(w + "wlanRecvBroadcastPacket", u64(k[kRxBr]));
        o.derived(w + "wlanTransBroadcastPacket", u64(k[kTxBr]));
        o.derived(w + "wlanRecvMulticastPacket", u64(k[kRxMul]));
        o.derived(w + "wlanTransMulticastPacket", u64(k[kTxMul]));
        // Totals are sums of the truncated counters of the three kinds.
        o.derived(w + "wlanRecvPacket", u64(k[kRxUni] + k[kRxBr] + k[kRxMul]));
        o.derived(w + "wlanTransPacket", u64(k[kTxUni] + k[kTxBr] + k[kTxMul]));
        o.derived(w + "wlanRecvBytes", u64(k[kRxBytes]));
        o.derived(w + "wlanTransBytes", u64(k[kTxBytes]));
        o.derived(root + "lan:lanRecvPacket", u64(k[kLanRx]));
        o.derived(root + "lan:lanTransPacket", u64(k[kLanTx]));
        o.derived(root + "lan:lanRecvBytes", u64(k[kLanRxBytes]));
        o.derived(root + "lan:lanTransBytes", u64(k[kLanTxBytes]));
    }
    if (o.may("system:monitor:radioApStatus"))
        o.derived("system:monitor:radioApStatus:wlan0:numberOfStations", std::to_string(associated(s, seed_).size()));

    if (o.may("system:monitor:apList"))
        ap_lists(o, s, seed_, uptime_s);
    // The stations' BSSID is the radio's own address.
    if (o.may("system:monitor:stationList")) {
        // The radio's own MAC fact becomes the BSSID, upper-cased in association().
        const Association as = association(s, seed_, uptime_s, channel, a, fact("system:monitor:macAddress:wlan0"));
        detected_stations(o, as);
        trusted_stations(o, s, as);
    }
}

}  // namespace confd

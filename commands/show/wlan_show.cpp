// The radio's listing ("show interface wlan 2.4GHz configuration", also the
// wireless section of the whole configuration), the WMM parameter lines and
// the two small wireless displays of the system listing.
//
// Nothing read from the store ever reaches a command line or a path.
#include <array>
#include <cstdio>

#include "config/conventions.h"
#include "handlers.h"
#include "shell.h"
#include "show/displays.h"
#include "show/lists_show.h"
#include "show/show_common.h"
#include "show/system_show.h"
#include "show/wlan_rows.h"
#include "show/wlan_show.h"
#include "text.h"
#include "tokens.h"

namespace commands {

namespace {

using wlan::Code;

// ---- the radio's rows ------------------------------------------------------

constexpr unsigned kAnyMode = 0, k11b = 1, k11bg = 2, k11ng = 4;

// One row of the radio listing. A stored setting fills the row when the last colon-separated name
// of its key equals `fragment`, and its value is turned into a word through `codes`. The row is
// printed only when `modes` is kAnyMode or shares a bit with the bit that mode_bit gives for the
// mode row's word.
struct WlanRow {
    std::string_view name;
    std::string_view fragment;    // what the row's key contains
    std::span<const Code> codes;  // stored code -> shown word
    // When false, a code missing from `codes` shows as empty text, for example rate "3" prints
    // "rate " with nothing after it. Rows with an empty table set this to true, so their stored
    // number prints as it is.
    bool others_as_stored;        // a code the table lacks is shown as stored
    unsigned modes;               // kAnyMode: always shown
};

// mode_bit compares against these words, so renaming one changes which mode-dependent rows are
// printed.
constexpr Code kOperateMode[] = {{"0", "11b"}, {"1", "11bg"}, {"2", "11ng"}};
constexpr Code kApMode[] = {{"0", "ap"},      {"1", "p2p"},  {"2", "p2p-ap"},
                            {"3", "p2mp-ap"}, {"4", "p2mp"}, {"5", "client"}};
constexpr Code kPower[] = {{"0", "full"}, {"1", "half"}, {"2", "quarter"}, {"3", "eighth"}, {"4", "minimum"}};
// Only 0 has a word; any other channel, for example "6", is shown as stored because the row keeps
// unlisted codes.
constexpr Code kChannel[] = {{"0", "Auto"}};
constexpr Code kRate[] = {{"0", "best"},    {"2", "1Mbps"},   {"4", "2Mbps"},   {"11", "5.5Mbps"}, {"12", "6Mbps"},
                          {"18", "9Mbps"},  {"22", "11Mbps"}, {"24", "12Mbps"}, {"36", "18Mbps"},  {"48", "24Mbps"},
                          {"72", "36Mbps"}, {"90", "45Mbps"}, {"96", "48Mbps"}, {"108", "54Mbps"}};
constexpr Code kMcs[] = {{"99", "best"}};
constexpr Code kGuard[] = {{"0", "auto"}, {"400", "short"}, {"800", "long"}};
constexpr Code kWidth[] = {{"0", "20Mhz"}, {"1", "40Mhz"}, {"2", "dynamic"}};
// The larger the stored number, the milder the policy.
constexpr Code kRoguePolicy[] = {{"10", "mild"}, {"5", "moderate"}, {"1", "aggressive"}};
constexpr Code kAclMode[] = {{"0", "disabled"}, {"1", "local"}, {"2", "remote"}};
constexpr Code kPreamble[] = {{"0", "auto"}, {"1", "long"}};
constexpr Code kIsolation[] = {{"0", "disabled"}, {"3", "enabled"}, {"1", "unicast"}, {"2", "multicast"}};
constexpr Code kAntenna[] = {{"0", "internal"}, {"1", "external"}};
constexpr auto& kOnOff = wlan::kDisabledEnabled;

// The rate row is for the legacy modes only: its mask is 3, so with 11ng (4) the AND gives 0 and
// the row is hidden.
constexpr unsigned kLegacy = k11b | k11bg;
constexpr unsigned kAll = k11b | k11bg | k11ng;

// In display order; the mode row comes first.
constexpr WlanRow kWlanRows[] = {
    {"mode", "operateMode", kOperateMode, false, kAnyMode},
    {"radio", "radioStatus", kOnOff, false, kAnyMode},
    {"apmode", "apMode", kApMode, false, kAnyMode},
    {"power", "txPower", kPower, false, kAnyMode},
    {"channel", "channel", kChannel, true, kAnyMode},
    {"beacon-interval", "beaconInterval", {}, true, kAnyMode},
    {"fragmentation-length", "fragLength", {}, true, kAnyMode},
    {"rts-threshold", "rtsThreshold", {}, true, kAnyMode},
    {"dtim-interval", "dtimInterval", {}, true, kAnyMode},
    {"rate", "dataRate", kRate, false, kLegacy},
    {"ampdu", "ampdu", kOnOff, false, k11ng},
    {"aggregation-length", "ampduAggrLength", {}, true, k11ng},
    {"mcsrate", "mcsRate", kMcs, true, k11ng},
    {"guardinterval", "guardInterval", kGuard, false, k11ng},
    {"channelwidth", "channelWidth", kWidth, false, k11ng},
    {"rogue-ap-detection", "rogueApDetection", kOnOff, false, kAnyMode},
    {"rogue-ap-detection-policy", "rogueApDetectionPolicy", kRoguePolicy, false, kAnyMode},
    {"macacl-database", "accessControlMode", kAclMode, false, kAnyMode},
    {"preamble", "preambleType", kPreamble, false, kAll},
    {"rifs-transmission", "rifsTransmission", kOnOff, false, k11ng},
    {"client-isolation", "clientSeparation", kIsolation, false, kAnyMode},
    {"max-wireless-clients", "maxWirelessClients", {}, true, kAnyMode},
    {"802.11d", "11dSupport", kOnOff, false, kAnyMode},
    {"antenna", "antenna", kAntenna, false, kAll},
};
// Counts the table: 24 rows, with display indices 0 (mode) to 23 (antenna).
constexpr std::size_t kRowCount = std::size(kWlanRows);
// Every shown value is cut by dbcom::utf8_prefix to at most this length before printing.
constexpr std::size_t kValueMax = 24;

// The order the fragments are tried in, the first one a key contains
// winning: a fragment that is part of another ("channel" of "channelWidth",
// "ampdu" of "ampduAggrLength", "rogueApDetection" of its policy) comes after
// it.
constexpr std::string_view kMatchOrder[] = {"operateMode",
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
// The match order and the display table must have the same length, so that kMatchRows fills every
// slot.
static_assert(std::size(kMatchOrder) == kRowCount);

// A plain linear search. It is only called in constant initialisers here, so a misspelt fragment
// becomes a build error rather than a runtime overrun.
constexpr std::size_t row_of(std::string_view fragment)
{
    std::size_t i = 0;
    while (kWlanRows[i].fragment != fragment)
        ++i;  // past the end: not a constant expression, the build stops
    return i;
}

// Maps each match-order position to its display index. For example, kMatchOrder[0] "operateMode"
// gives 0 and kMatchOrder[3] "rogueApDetectionPolicy" gives 16.
constexpr std::array<std::size_t, kRowCount> kMatchRows = [] {
    std::array<std::size_t, kRowCount> rows{};
    for (std::size_t i = 0; i < kRowCount; ++i)
        rows[i] = row_of(kMatchOrder[i]);
    return rows;
}();

// These work out to 0 and 17; print_radio_rows uses them to find the mode word and the point where
// the trusted list is inserted.
constexpr std::size_t kModeRow = row_of("operateMode");
constexpr std::size_t kAclRow = row_of("accessControlMode");

// Every row is tried exactly once.
constexpr bool each_row_once()
{
    // Counts how often each display index occurs; a duplicate in the match order also leaves some
    // other row at 0, so either fault fails the assert.
    std::array<int, kRowCount> seen{};
    for (std::size_t i : kMatchRows)
        ++seen[i];
    for (int n : seen)
        if (n != 1)
            return false;
    return true;
}
static_assert(each_row_once(), "the match order names every row once");

// An unlisted word gives kAnyMode (0). print_radio_rows then hides every row that has a mode mask,
// because mask & 0 is 0, and only the always-shown rows print. Example: "11ng" gives 4, which
// shows ampdu and channelwidth and hides rate.
unsigned mode_bit(std::string_view mode_word)
{
    return mode_word == "11b" ? k11b : mode_word == "11bg" ? k11bg : mode_word == "11ng" ? k11ng : kAnyMode;
}

// Fills one text per display row from the table's entries; a row that no entry names stays empty.
// Each entry fills at most one row (the break), and a later entry with the same last name
// overwrites an earlier one.
std::array<std::string, kRowCount> radio_rows(const show::Rows& entries)
{
    std::array<std::string, kRowCount> values;
    for (const auto& [key, value] : entries)
        for (std::size_t i : kMatchRows) {
            const WlanRow& row = kWlanRows[i];
            // The whole last name: a setting whose name only contains a
            // row's (clientSeparationDiffssid) must not fill that row.
            if (std::string_view(key).substr(key.rfind(':') + 1) != row.fragment)
                continue;
            // word_of returns empty for an unlisted code; only rows with others_as_stored fall
            // back to the raw value.
            std::string_view word = wlan::word_of(value, row.codes);
            values[i] = std::string(
                dbcom::utf8_prefix(word.empty() && row.others_as_stored ? std::string_view(value) : word, kValueMax));
            break;
        }
    return values;
}

// Prints in display order with a tab indent. `values[i]` holds the shown word, not the stored
// code, so the mode and ACL tests below compare words.
void print_radio_rows(std::FILE* out, const std::array<std::string, kRowCount>& values, int radio)
{
    const unsigned mode = mode_bit(values[kModeRow]);
    for (std::size_t i = 0; i < kRowCount; ++i) {
        const WlanRow& row = kWlanRows[i];
        if (row.modes != kAnyMode && (row.modes & mode) == 0)
            continue;
        // The name is a string_view and need not be NUL-terminated, so it is printed with an
        // explicit length.
        std::fprintf(out, "\t%.*s %s\n", int(row.name.size()), row.name.data(), values[i].c_str());
        // The trusted MAC list follows the macacl-database line when the database is local or
        // disabled, but not when it is remote.
        if (i == kAclRow && (values[i] == "local" || values[i] == "disabled")) {
            wlan::put(out, "\ttrusted-mac-address-list:");
            show_trusted_mac(radio, out);
        }
    }
}

// ---- WMM -------------------------------------------------------------------

struct WmmTable {
    // The category is appended straight after the trailing ':', for example ".../wlan0:3" for
    // category 3.
    std::string_view record;  // followed by the category number
    std::array<std::string_view, 4> labels;
    std::array<std::string_view, 4> fields;  // display words of the keys
};

constexpr WmmTable kWmmAp = {
    "system:wmmSettings:wmmApEdcaSettingTable:wlan0:",
    {"\t\tap-data0-best-effort ", "\t\tap-data1-background ", "\t\tap-data2-video\t ", "\t\tap-data3-voice\t "},
    {"aifs", "cw-min", "cw-max", "max-burst"}};
constexpr WmmTable kWmmStation = {
    "system:wmmSettings:wmmStaEdcaSettingTable:wlan0:",
    {"\t\tsta-data0-best-effort ", "\t\tsta-data1-background ", "\t\tsta-data2-video\t ", "\t\tsta-data3-voice\t "},
    {"aifs", "cw-min", "cw-max", "tx-op-limit"}};

// Nothing is printed in client mode, for a category outside 1 to 4, or when the subtree cannot be
// read. The values are placed in the order of `fields`, whatever order the store returns them in,
// and a field that is absent prints as an empty column.
void show_wmm_line(const WmmTable& table, int category, std::FILE* out)
{
    if (shell::client_mode() || category < 1 || category > 4)
        return;
    const auto t = show::section_subtree(std::string(table.record) + std::to_string(category));
    if (!t)
        return;
    std::array<std::string, 4> values;
    for (const auto& [key, value] : t->rows)
        if (const auto word = display_word(key))
            for (std::size_t f = 0; f < values.size(); ++f)
                if (table.fields[f] == *word)
                    values[f] = value;
    // Labels are indexed from 0, so category 1 selects the best-effort label.
    wlan::put(out, table.labels[category - 1]);
    for (const std::string& v : values)
        std::fprintf(out, "\t%s ", v.c_str());
    wlan::put(out, "\n");
}

// One on/off line of the WMM status; false after a read error.
bool wmm_flag_line(std::string_view key, std::string_view label, std::FILE* out)
{
    // A failed read returns false. A value other than "0" or "1" prints no line but still counts
    // as success.
    const auto value = show::read_value(key);
    if (!value)
        return false;
    const std::string_view word = *value == "1" ? "enable" : *value == "0" ? "disable" : "";
    if (!word.empty())
        std::fprintf(out, "\t\t%.*s\t\t%.*s\n", int(label.size()), label.data(), int(word.size()), word.data());
    return true;
}

std::string radio_key(int radio, std::string_view name)
{
    // For example, radio 0 and "wmmSupport" give
    // "system:wlanSettings:wlanSettingTable:wlan0:wmmSupport".
    return "system:wlanSettings:wlanSettingTable:wlan" + std::to_string(radio) + ":" + std::string(name);
}

}  // namespace

void show_trusted_mac(int radio, std::FILE* out)
{
    // kErrList is passed to the subtree read; when the read fails nothing at all is written here.
    const auto t = show::section_subtree(
        "system:accessControlSettings:wlanAccessControlLocalTable:wlan" + std::to_string(radio), show::kErrList);
    if (!t)
        return;
    // An empty table prints one placeholder line; the loop below then has nothing to print.
    if (t->rows.empty())
        wlan::put(out, "\t\t no mac address added\n");
    for (const auto& [key, value] : t->rows) {
        // The key ends in the address in its stored form.
        std::string address = key.substr(key.rfind(':') + 1);
        wlan::put(out, "\t\t");
        wlan::put(out, replace_dash_with_colon(address));
        wlan::put(out, "\n");
    }
}

void show_wlan_wmmstatus(int radio, std::FILE* out)
{
    // The powersave line is tried only when the wmm-status read succeeded.
    if (wmm_flag_line(radio_key(radio, "wmmSupport"), "wmm-status", out))
        wmm_flag_line(radio_key(radio, "uapsdStatus"), "wmm-powersave", out);
}

void show_wmm_ap_line(int category, std::FILE* out)
{
    show_wmm_line(kWmmAp, category, out);
}

void show_wmm_station_line(int category, std::FILE* out)
{
    show_wmm_line(kWmmStation, category, out);
}

// Always lists radio 0. It returns false only when the setting table cannot be read, and by then
// the interface heading has already been written. show_wlan uses this result to decide whether to
// finish the listing.
bool show_wlan_info(std::FILE* out)
{
    const int radio = 0;
    wlan::put(out, "\ninterface wlan 2.4GHz\n");
    const auto t = show::section_subtree("system:wlanSettings:wlanSettingTable:wlan0");
    if (!t)
        return false;
    print_radio_rows(out, radio_rows(t->rows), radio);

    const bool client = shell::client_mode();
    // Client mode has only the station profile; otherwise all eight security profiles are shown.
    for (int p = 1; p <= (client ? 1 : 8); ++p)
        show_wlan_security(radio, p, out);

    wlan::put(out, "\n\twmm\n");
    show_wlan_wmmstatus(radio, out);
    for (int c = 1; c <= 4; ++c)
        show_wmm_ap_line(c, out);
    for (int c = 1; c <= 4; ++c)
        show_wmm_station_line(c, out);
    wlan::put(out, "\n");

    // Client mode has no wireless-bridge section.
    if (!client) {
        wlan::put(out, "\twireless-bridge\n");
        for (int p = 1; p <= 4; ++p)
            show_wlan_repeater_security(radio, p, out);
    }
    wlan::put(out, "\n");
    return true;
}

void show_wlan(std::string& cmd)
{
    // finish is called only after a complete listing.
    show::Listing listing(cmd);
    if (show_wlan_info(listing.out()))
        listing.finish();
}

// The command text is unused, and the lines go straight to the terminal.
void show_wlan_wmm_ap(std::string&)
{
    for (int c = 1; c <= 4; ++c)
        show_wmm_ap_line(c, stdout);
}

void show_wlan_wmm_station(std::string&)
{
    for (int c = 1; c <= 4; ++c)
        show_wmm_station_line(c, stdout);
}

void show_wlan_mac()
{
    const auto value = show::read_value("system:monitor:macAddress:wlan0");
    // A missing or empty address prints no line.
    if (!value || value->empty())
        return;
    std::printf("\tWireless interface macaddress for 2.4GHz band\t %s\n", mac_with_colons(*value, false).c_str());
}

// Prints nothing unless the radio status is exactly "1". A prefetched status is used when one
// exists; otherwise the store is read directly. Each later failed read stops the display at that
// point, so the lines before it stay printed.
void show_current_wlan_setting(std::FILE* out)
{
    const std::string radio_status = radio_key(0, "radioStatus");
    std::optional<std::string> status = show::prefetched_value(radio_status);
    if (!status) {
        std::string reply, err;
        if (dbcom::dbcom_get_buffer(shell::state, radio_status, reply, err) != 0)
            return;
        // A reply with no value becomes "", which fails the "1" test below.
        status = shell::reply_value(reply).value_or("");
    }
    if (*status != "1")
        return;
    const auto mode = show::read_value(radio_key(0, "operateMode"));
    if (!mode)
        return;
    const std::string_view mode_word = wlan::word_of(*mode, kOperateMode);
    std::fprintf(out, "\ncurrent wireless settings for 802.%s\n",
                 mode_word.empty() ? mode->c_str() : std::string(mode_word).c_str());
    const auto ap_mode = show::read_value(radio_key(0, "apMode"));
    if (!ap_mode)
        return;
    static constexpr Code kApModeText[] = {{"0", "access point(ap)"},
                                           {"1", "point to point(p2p)"},
                                           {"2", "point to point with client association(p2p-ap)"},
                                           {"3", "point to multi point with wireless client association(p2mp-ap)"},
                                           {"4", "point to multi point(p2mp)"},
                                           {"5", "client(station)"}};
    // An unlisted AP mode code prints an empty description.
    std::fprintf(out, "\taccess-point-mode  %s\n", std::string(wlan::word_of(*ap_mode, kApModeText)).c_str());
    const auto channel = show::read_value("system:monitor:currentChannel:wlan0");
    if (!channel)
        return;
    std::fprintf(out, "\tcurrent-channel/frequency  %s\n", channel->c_str());
    const auto rogue = show::read_value(radio_key(0, "rogueApDetection"));
    if (!rogue)
        return;
    const auto policy = show::read_value(radio_key(0, "rogueApDetectionPolicy"));
    if (!policy)
        return;
    // A value other than "0" or "1" prints the label with empty text.
    std::fprintf(out, "\trogue-ap-detection  %s\n", *rogue == "1" ? "enable" : *rogue == "0" ? "disable" : "");
    // "modrate" is the system's own spelling here.
    static constexpr Code kPolicyText[] = {{"1", "aggressive"}, {"5", "modrate"}, {"10", "mild"}};
    // An empty policy prints no line; a non-empty but unlisted code prints the label with an empty
    // word.
    if (!policy->empty())
        std::fprintf(out, "\trogue-ap-detection-policy  %s\n",
                     std::string(wlan::word_of(*policy, kPolicyText)).c_str());
}

}  // namespace commands

// The security-profile and wireless-bridge blocks of the radio's listing.
// Each reads one profile record in a single iterate, ties every key to its
// row through the key-to-word table, and prints the rows in a fixed order.
//
// Secrets (keys, pass phrases, pre-shared keys) are decrypted only to count
// their characters: they are shown as that many asterisks, never in the
// clear.
#include <array>
#include <cstdio>

#include "config/conventions.h"
#include "shell.h"
#include "text.h"
#include "show/displays.h"
#include "show/lists_show.h"
#include "show/prefetch.h"
#include "show/show_common.h"
#include "show/wlan_rows.h"
#include "show/wlan_show.h"
#include "tokens.h"

namespace commands {

namespace {

using wlan::Code;

enum class Shown {
    codes,   // the word of the stored code
    stored,  // as stored
    text,    // entity form and escapes undone
    mac,     // dashes shown as colons
    phrase,  // secret: decrypted, escapes and entity form undone; masked
    key,     // secret: decrypted only; masked
    none,    // a label with no setting
};

struct RowDef {
    std::string_view label;  // also the key's display word that fills the row
    Shown shown;
    std::span<const Code> codes = {};
};

constexpr Code kDisableWords[] = {{"0", "disable"}, {"1", "enable"}};
constexpr Code kDynamicVlan[] = {{"0", "disable"}, {"1", "optional"}, {"2", "required"}};
constexpr Code kSeparation[] = {{"0", "disable"}, {"1", "unicast"}, {"2", "multicast"}, {"3", "enable"}};
constexpr Code kAuthentication[] = {{"0", "open"},    {"1", "shared"},   {"2", "802dot1x"},
                                    {"4", "wpa"},     {"8", "wpa2"},     {"12", "wpaORwpa2"},
                                    {"16", "wpapsk"}, {"32", "wpa2psk"}, {"48", "wpapskORwpa2psk"}};
constexpr Code kWepKeyType[] = {{"64", "64"}, {"128", "128"}, {"152", "152"}};
constexpr Code kBridgeStatus[] = {{"1", "enable"}};
constexpr Code kBridgeAuthentication[] = {{"0", "open"}, {"1", "wep"}, {"2", "wpapsk"}, {"4", "wpa2psk"}};
constexpr Code kBridgeWepKeyType[] = {{"64", "hex64"}, {"128", "hex128"}, {"152", "hex152"}};

constexpr std::size_t kProfileRows = 19;
constexpr std::size_t kProfileValueMax = 69;
constexpr std::size_t kBridgeRows = 10;
constexpr std::size_t kBridgeValueMax = 63;

using ProfileRows = std::array<RowDef, kProfileRows>;

constexpr ProfileRows kSecurityRows = {{
    {"status", Shown::codes, wlan::kDisabledEnabled},
    {"ssid", Shown::text},
    {"hide-network-name", Shown::codes, wlan::kDisabledEnabled},
    {"vlan-id", Shown::stored},
    {"dynamic-vlan", Shown::codes, kDynamicVlan},
    {"vlan-access-control", Shown::codes, kDisableWords},
    {"vlan-access-control-policy", Shown::codes, kDisableWords},
    {"name", Shown::text},
    {"security-separation", Shown::codes, kSeparation},
    {"authentication", Shown::codes, kAuthentication},
    {"encryption", Shown::codes, wlan::kEncryptionWords},
    {"presharedkey", Shown::phrase},
    {"keyno", Shown::stored},
    {"wepkeytype", Shown::codes, kWepKeyType},
    {"wep-pass-phrase", Shown::phrase},
    {"key1", Shown::key},
    {"key2", Shown::key},
    {"key3", Shown::key},
    {"key4", Shown::key},
}};

// The station profile's record: mac cloning takes over rows 2 and 3.
constexpr ProfileRows kStationRows = [] {
    ProfileRows rows = kSecurityRows;
    rows[2] = {"macclone", Shown::codes, wlan::kDisabledEnabled};
    rows[3] = {"macclone-address", Shown::mac};
    return rows;
}();

// Rows a station block leaves out: status, name and security-separation.
constexpr bool station_skips(std::size_t row)
{
    return row == 0 || row == 7 || row == 8;
}

constexpr std::array<RowDef, kBridgeRows> kBridgeRowDefs = {{
    {"status", Shown::codes, kBridgeStatus},
    {"name", Shown::text},
    {"remote-mac", Shown::stored},
    {"authentication", Shown::codes, kBridgeAuthentication},
    {"encryption", Shown::codes, wlan::kEncryptionWords},
    {"wepkeytype", Shown::codes, kBridgeWepKeyType},
    {"presharedkey", Shown::phrase},
    {"wepkey", Shown::key},
    {"wep-pass-phrase", Shown::phrase},
    {"", Shown::none},
}};

constexpr bool masked(Shown s)
{
    return s == Shown::phrase || s == Shown::key;
}

// The text a row shows for a stored value (escaped as on the wire), cut to
// the row's width, never inside a character of international text.
std::string shown_value(const RowDef& row, std::string value, std::size_t limit)
{
    switch (row.shown) {
    case Shown::codes:
        value = std::string(wlan::word_of(value, row.codes));
        break;
    case Shown::stored:
        break;
    case Shown::text:
        shell::decode_octetstring(value);
        shell::unescape_octetstring(value);
        break;
    case Shown::mac:
        replace_dash_with_colon(value);
        break;
    case Shown::phrase:
        value = show::opened_secret(value);
        shell::unescape_octetstring(value);
        shell::decode_octetstring(value);
        break;
    case Shown::key:
        value = show::opened_secret(value);
        break;
    case Shown::none:
        value.clear();
        break;
    }
    value.resize(dbcom::utf8_prefix(value, limit).size());
    return value;
}

// Fills the rows from a record's entries: a key's display word names its row.
template <std::size_t N>
std::array<std::string, N> fill_rows(const std::array<RowDef, N>& defs, const show::Rows& entries, std::size_t limit)
{
    std::array<std::string, N> values;
    for (const auto& [key, value] : entries) {
        const auto word = display_word(key);
        if (!word)
            continue;
        for (std::size_t i = 0; i < N; ++i)
            if (defs[i].shown != Shown::none && defs[i].label == *word)
                values[i] = shown_value(defs[i], value, limit);
    }
    return values;
}

void put_row(std::FILE* out, std::string_view indent, const RowDef& def, const std::string& value)
{
    wlan::put(out, indent);
    wlan::put(out, def.label);
    wlan::put(out, " ");
    if (def.shown == Shown::none)
        return;
    if (masked(def.shown))
        wlan::put_stars(out, value.size());
    else
        wlan::put(out, value);
    wlan::put(out, "\n");
}

std::string record_name(std::string_view table, int radio, std::string_view kind, int index)
{
    return std::string(table) + "wlan" + std::to_string(radio) + ":" + std::string(kind) + std::to_string(index);
}

// Reads the record's status setting: false, after printing `not_enabled` or
// the error, when the block ends there.
bool profile_enabled(const std::string& status_key, std::string_view not_enabled, std::FILE* out)
{
    const auto status = show::read_value(status_key);
    if (!status)
        return false;
    if (*status == "0") {
        wlan::put(out, not_enabled);
        return false;
    }
    return true;
}

}  // namespace

void show_wlan_security(int radio, int profile, std::FILE* out)
{
    // The block's blank line belongs to the listing, so it follows the
    // listing into a file.
    wlan::put(out, "\n");
    const bool station = shell::client_mode();
    std::string record;
    if (station) {
        std::fprintf(out, "\tstation-profile %d\n", profile);
        record = "system:staSettings:staSettingTable:wlan0:sta0";
    } else {
        std::fprintf(out, "\tsecurity-profile %d\n", profile);
        record = record_name("system:vapSettings:vapSettingTable:", radio, "vap", profile - 1);
        if (!profile_enabled(record + ":vapProfileStatus", "\t\tNot enabled\n", out))
            return;
    }
    const show::Subtree t = show::iterate_subtree(record);
    if (!t.ok)
        return;
    const ProfileRows& defs = station ? kStationRows : kSecurityRows;
    const auto values = fill_rows(defs, t.rows, kProfileValueMax);
    for (std::size_t i = 0; i < kProfileRows; ++i)
        if (!(station && station_skips(i)))
            put_row(out, "\t\t", defs[i], values[i]);
    wlan::put(out, "\n");
}

void show_wlan_repeater_security(int radio, int profile, std::FILE* out)
{
    std::fprintf(out, "\t\tsecurity-profile %d\n", profile);
    const std::string record = record_name("system:wdsSettings:wdsSettingTable:", radio, "wds", profile - 1);
    if (!profile_enabled(record + ":wdsProfileStatus", "\t\t\tNot enabled\n", out))
        return;
    show::Subtree t = show::iterate_subtree(record);
    if (!t.ok) {
        // The error text as the store gave it, on a line of its own.
        if (t.err.back() != '\n')
            t.err += '\n';
        wlan::put(stdout, t.err);
        return;
    }
    const auto values = fill_rows(kBridgeRowDefs, t.rows, kBridgeValueMax);
    // Bridges carry traffic only outside the plain ap mode; a missing mode
    // shows the rows.
    const auto mode = show::read_value("system:wlanSettings:wlanSettingTable:wlan" + std::to_string(radio) + ":apMode");
    if (!mode)
        return;
    if (*mode == "0") {
        wlan::put(out, "\t\t\tNot enabled\n");
        return;
    }
    for (std::size_t i = 0; i < kBridgeRows; ++i)
        put_row(out, "\t\t\t", kBridgeRowDefs[i], values[i]);
    wlan::put(out, "\n");
}

}  // namespace commands

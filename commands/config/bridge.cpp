// Wireless-bridge profiles (name, status, remote MAC address, authentication,
// encryption, WEP key, key type, pass phrase and pre-shared key) and the
// station profile's MAC clone. Bridges exist only in the point-to-point and
// point-to-multipoint operation modes; MAC clone only in client mode.
//
// Bridge secrets are sealed by the device's encryption tool before they are
// stored and are never printed.
#include "config/bridge.h"

#include <cstdio>

#include "command_table.h"
#include "config/conventions.h"
#include "config/security.h"
#include "dbcom.h"
#include "handlers.h"
#include "shell.h"
#include "tokens.h"

namespace commands {
namespace {

constexpr int kArg = 9;    // argument token of a bridge command
constexpr int kWords = 8;  // words of a bridge command's path
constexpr std::string_view kSta = "system:staSettings:staSettingTable:wlan0:sta0:";
constexpr std::string_view kNotClientMode = "ERROR: parameter setting is not allowed in other than Client mode";
constexpr std::string_view kBadMac = "error:enter valid mac address";
constexpr std::string_view kBroadcastMac = "error:Broadcast MAC address are not allowed,enter valid mac address";
constexpr std::string_view kMulticastMac = "error:multicast mac address not allowed";

// What the gates and checks of a bridge command read, for its ReadAhead.
std::vector<std::string> bridge_reads(std::string_view cmd)
{
    std::vector<std::string> keys =
        gate_keys(cmd, kRadioGate, {std::string(kWlan0Key) + "apMode", "system:monitor:macAddress:wlan0"});
    if (auto record = bridge_record_of(cmd))
        for (std::string_view last : {":wdsWepKeyType", ":wdsWepPassPhrase"})
            keys.push_back(*record + std::string(last));
    return keys;
}

// The gates of every bridge command, then its argument (token 9, or the rest
// of the line when `spaced`; `list` is printed for a missing one): the bridge
// record and the argument when all pass.
struct BridgeArgument {
    std::string record;
    std::string text;
};
std::optional<BridgeArgument> bridge_command(std::string_view cmd, bool spaced = false, std::string_view list = {})
{
    if (client_mode_refused() || check_radio(radio_of(cmd)) != 1)
        return std::nullopt;
    auto record = bridge_record_of(cmd);
    if (!record || check_apmode_wds(0, checked_int(shell::gettoken(cmd, 7).value_or(""))) != 1)
        return std::nullopt;
    auto arg = profile_argument(cmd, kArg, kWords, spaced, list);
    if (!arg)
        return std::nullopt;
    return BridgeArgument{std::move(*record), std::move(*arg)};
}

// A bridge setting chosen from words; `list` is printed for a missing word.
struct BridgeChoice {
    std::span<const Choice> choices;
    std::string_view list;
    std::string_view key;
};

constexpr Choice kBridgeEncryptions[] = {{"none", "0"}, {"wep", "1"}, {"tkip", "2"}, {"aes", "4"}};
// Authentication words bring their encryption: open none, wpapsk tkip, wpa2psk aes.
constexpr Choice kBridgeAuthentications[] = {{"open", "0"}, {"wpapsk", "2"}, {"wpa2psk", "4"}};

constexpr BridgeChoice kStatus{kEnableDisable, {}, "wdsProfileStatus"};
constexpr BridgeChoice kEncryption{kBridgeEncryptions, "\tnone\twep\ttkip\taes", "wdsEncryption"};

// The gates and the word; the record and the code when both pass.
std::optional<std::pair<std::string, std::string_view>> bridge_choice(std::string_view cmd, const BridgeChoice& row)
{
    auto c = bridge_command(cmd, false, row.list);
    if (!c)
        return std::nullopt;
    auto code = parse_choice(c->text, row.choices, "enter a valid option");
    if (!code)
        return std::nullopt;
    return std::pair{std::move(c->record), *code};
}

void apply_bridge_choice(std::string_view cmd, const BridgeChoice& row)
{
    if (auto chosen = bridge_choice(cmd, row))
        write_and_save(chosen->first + ":" + std::string(row.key), chosen->second);
}

// The gates, then free text of `low` to `high` characters.
std::optional<BridgeArgument> bridge_text(std::string_view cmd, std::size_t low, std::size_t high,
                                          std::string_view refusal)
{
    auto c = bridge_command(cmd, true);
    if (c && (c->text.size() < low || c->text.size() > high)) {
        say(refusal);
        return std::nullopt;
    }
    return c;
}

// Says why a typed address is refused; true when it passes.
bool mac_accepted(std::string_view mac, const MacChecks& checks)
{
    const std::string_view refusal = mac_refusal(mac, checks);
    if (!refusal.empty())
        say(refusal);
    return refusal.empty();
}

constexpr MacChecks kRemoteMac{.wrong_count = "enter a valid value", .zero_is_broadcast = true};
constexpr MacChecks kCloneMac{.wrong_count = "enter a valid mac address", .zero_is_broadcast = false};

}  // namespace

// ---- pure parts ------------------------------------------------------------

bool mac_fields_ok(std::string_view mac)
{
    auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
    int fields = 0;
    while (true) {
        const std::size_t colon = mac.find(':');
        const std::string_view field = mac.substr(0, colon);
        if (field.size() != 2 || !hex(field[0]) || !hex(field[1]))
            return false;
        ++fields;
        if (colon == std::string_view::npos)
            return fields == 6;
        mac.remove_prefix(colon + 1);
    }
}

bool same_mac_text(std::string_view stored_mac, std::string_view typed)
{
    if (stored_mac.size() < 17 || typed.size() < 17)
        return false;
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < 17; ++i) {
        // The stored address is read with ":" in place of its separators.
        const char stored = i % 3 == 2 ? ':' : fold(stored_mac[i]);
        if (stored != fold(typed[i]))
            return false;
    }
    return true;
}

std::string dashed_mac(std::string_view mac, bool upper)
{
    std::string out(mac.substr(0, 17));
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (i % 3 == 2)
            out[i] = '-';
        else if (upper && out[i] >= 'a' && out[i] <= 'z')
            out[i] = static_cast<char>(out[i] - 'a' + 'A');
    }
    return out;
}

bool is_mac_of(std::string_view mac, char digit)
{
    if (mac.size() != 17)
        return false;
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < 17; ++i)
        if (i % 3 == 2 ? mac[i] != ':' : fold(mac[i]) != digit)
            return false;
    return true;
}

std::string_view mac_refusal(std::string_view mac, const MacChecks& checks)
{
    if (shell::get_colon_tokens(mac) != 6)
        return checks.wrong_count;
    if ((checks.zero_is_broadcast && is_mac_of(mac, '0')) || is_mac_of(mac, 'f'))
        return kBroadcastMac;
    if (!mac_fields_ok(mac))
        return kBadMac;
    if (is_multicast_mac(mac))
        return kMulticastMac;
    return {};
}

// ---- gate --------------------------------------------------------------------

int check_apmode_wds(int radio, int profile)
{
    auto mode = stored_operation_mode(radio);
    if (!mode)
        return -1;
    if (*mode == kStoredAp || *mode == kStoredClient) {
        say("error: configuration not allowed for access-point-mode \"AP\" and \"client\"");
        return 0;
    }
    if ((*mode == "1" || *mode == "2") && profile != 1) {
        say("error: only security-profile 1 is available for wds in p2p and p2p-ap mode");
        return 0;
    }
    return 1;
}

// ---- bridge handlers --------------------------------------------------------------

void config_wlan_repeater_security_name(std::string& cmd)
{
    const ReadAhead ahead(bridge_reads(cmd));
    auto name = bridge_text(cmd, 1, 32, "string should 1 to 32 characters");
    if (!name)
        return;
    shell::encode_octetstring(name->text);
    write_and_save(name->record + ":wdsProfileName", name->text);
}

void config_wlan_repeater_security_status(std::string& cmd)
{
    const ReadAhead ahead(bridge_reads(cmd));
    apply_bridge_choice(cmd, kStatus);
}
void config_wlan_repeater_security_encryption(std::string& cmd)
{
    const ReadAhead ahead(bridge_reads(cmd));
    apply_bridge_choice(cmd, kEncryption);
}

void config_wlan_repeater_security_authentication(std::string& cmd)
{
    const ReadAhead ahead(bridge_reads(cmd));
    static constexpr BridgeChoice row{kBridgeAuthentications, "\topen\twpapsk\twpa2psk", {}};
    auto chosen = bridge_choice(cmd, row);
    if (!chosen)
        return;
    std::string text;
    add_line(text, chosen->first + ":wdsAuthenticationtype", chosen->second);
    add_line(text, chosen->first + ":wdsEncryption", chosen->second);
    text.pop_back();  // the last line is left open: the store client ends it
    if (store_set_buffer(text))
        store_save();
}

void config_wlan_repeater_security_wepkeytype(std::string& cmd)
{
    const ReadAhead ahead(bridge_reads(cmd));
    static constexpr BridgeChoice row{kWepKeyTypes, "\t64\t128\t152", {}};
    if (auto chosen = bridge_choice(cmd, row))
        wep_keys_for_type(kBridgeWep, chosen->first, chosen->second);
}

void config_wlan_repeater_security_wepkey(std::string& cmd)
{
    const ReadAhead ahead(bridge_reads(cmd));
    auto key = bridge_command(cmd);
    if (!key)
        return;
    if (key->text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        say("Non hexa decimal values not allowed");
        return;
    }
    if (key->text.size() >= 40) {
        say("string should be less than 40 characters");
        return;
    }
    if (auto sealed = seal(key->text))
        write_and_save(key->record + ":wdsWepKey", *sealed);
}

void config_wlan_repeater_security_weppassphrase(std::string& cmd)
{
    const ReadAhead ahead(bridge_reads(cmd));
    auto phrase = bridge_text(cmd, 0, 39, "string should be 0 to 39 characters");
    if (!phrase)
        return;
    auto sealed = seal_typed(phrase->text);
    // Saved before the phrase and its keys are written, as the profile
    // pass phrase does.
    if (!sealed || !store_save())
        return;
    wep_keys_for_phrase(kBridgeWep, phrase->record, *sealed, phrase->text);
}

void config_wlan_repeater_security_presharedkey(std::string& cmd)
{
    const ReadAhead ahead(bridge_reads(cmd));
    auto psk = bridge_text(cmd, 8, 63, "string should be 8 to 63 characters");
    if (!psk)
        return;
    if (auto sealed = seal_typed(psk->text))
        write_and_save(psk->record + ":wdsPresharedkey", *sealed);
}

void config_wlan_repeater_security_mac(std::string& cmd)
{
    const ReadAhead ahead(bridge_reads(cmd));
    auto mac = bridge_command(cmd);
    if (!mac)
        return;
    if (mac->text.size() != 17) {
        say(kBadMac);
        return;
    }
    // A failed read of the AP's own address skips this comparison.
    auto own = read_token("system:monitor:macAddress:wlan0");
    if (own && same_mac_text(*own, mac->text)) {
        say("ERROR: AP's mac-address is not allowed as remote mac-address in wireless-bridging settings.");
        return;
    }
    if (mac_accepted(mac->text, kRemoteMac))
        write_and_save(mac->record + ":remoteMacAddress", dashed_mac(mac->text, false));
}

// ---- MAC clone -------------------------------------------------------------------

void config_macclone_status(std::string& cmd)
{
    if (!shell::client_mode()) {
        say(kNotClientMode);
        return;
    }
    auto address = read_one(std::string(kSta) + "macCloneAddr");
    if (!address)
        return;
    auto arg = argument_or_usage(cmd, kArg - 1, "config interface wlan 2.4GHz station-profile 1 macclone");
    if (!arg)
        return;
    auto code = parse_choice(*arg, kEnableDisable, "enter a valid option ");
    if (!code)
        return;
    // No stored address counts as the unset one.
    if (*code == "1" && (address->empty() || *address == "00-00-00-00-00-00")) {
        say("Error: macclone-address \"00:00:00:00:00:00\" is invalid,set macclone-address\n       to a valid mac "
            "address before enabling macclone status.");
        return;
    }
    write_and_save(std::string(kSta) + "macClone", *code);
}

void config_sta_macclone_address(std::string& cmd)
{
    if (!shell::client_mode()) {
        say(kNotClientMode);
        return;
    }
    const ReadAhead ahead(gate_keys(cmd, kRadioGate, {std::string(kSta) + "macClone"}));
    if (check_radio(radio_of(cmd)) != 1)
        return;
    // "?" is no request for help here: it is refused as an address.
    auto mac = shell::gettoken(cmd, kArg - 1);
    if (!mac || mac->empty()) {
        shell::help("config interface wlan 2.4GHz station-profile 1 maccloneaddress");
        return;
    }
    if (mac->size() != 17) {
        say(kBadMac);
        return;
    }
    auto cloning = read_one(std::string(kSta) + "macClone");
    if (!cloning)
        return;
    if (*cloning != "0" && is_mac_of(*mac, '0')) {
        say("error: \"00:00:00:00:00:00\" is invalid MAC address,enter valid mac address.");
        return;
    }
    if (mac_accepted(*mac, kCloneMac))
        write_and_save(std::string(kSta) + "macCloneAddr", dashed_mac(*mac, true));
}

}  // namespace commands

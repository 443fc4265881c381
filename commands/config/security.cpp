// Security and station profiles: authentication, encryption, WEP key type,
// the four WEP keys, the WEP pass phrase, the key index and the pre-shared
// key, with the addressing, gates and key generation that the profile and
// bridge commands share.
//
// Keys, pass phrases and pre-shared keys are sealed by the device's
// encryption tool before they are stored and are never printed. WEP keys
// generated from a pass phrase come from the text the operator typed, so
// that a station given the same pass phrase derives the same keys.
#include "config/security.h"

#include <cstdio>
#include <vector>

#include "command_table.h"
#include "config/conventions.h"
#include "dbcom.h"
#include "handlers.h"
#include "shell.h"
#include "tokens.h"
#include "wepkey.h"

namespace commands {
namespace {

// The path is seven words, with the profile kind at token 5, its number at 6 and the field at 7;
// the value is token 8.
constexpr int kArg = 8;    // argument token of every profile command
constexpr int kWords = 7;  // words of a profile command's path


std::string vap_key(int radio, int profile, std::string_view last)
{
    // Profiles are numbered from 1 but stored from 0: profile 3 on radio 0 gives
    // "...:wlan0:vap2:<last>".
    return "system:vapSettings:vapSettingTable:wlan" + std::to_string(radio) + ":vap" + std::to_string(profile - 1) +
           ":" + std::string(last);
}

// A value the gates compare: nothing after printing why it is missing.
std::optional<std::string> read_needed(std::string_view key)
{
    auto v = read_one(key);
    // A failed read returns nothing without this message; only an empty value prints it.
    if (v && v->empty()) {
        say("error: unable to get value from database");
        return std::nullopt;
    }
    return v;
}

bool all_hex(std::string_view s)
{
    // An empty string passes; set_wep_key's length test then refuses it.
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

// One authentication word and the encryption it brings along.
struct Authentication {
    std::string_view word;
    // Stored authenticationType code. The WPA codes combine: 12 is wpa (4) plus wpa2 (8), and 48
    // is 16 plus 32.
    std::string_view code;
    // Encryption written alongside, as a kEncryptions code: wpa brings tkip "2", wpa2 brings aes
    // "4", and both bring "6" (tkipORaes).
    std::string_view encryption;
    bool radius;              // needs a RADIUS server
    bool offered_to_station;  // also taken in client mode
};
constexpr Authentication kAuthentications[] = {
    {"open", "0", "0", false, true},
    {"shared", "1", "1", false, true},
    {"802dot1x", "2", "0", true, false},
    {"wpa", "4", "2", true, false},
    {"wpa2", "8", "4", true, false},
    {"wpaORwpa2", "12", "6", true, false},
    {"wpapsk", "16", "2", false, true},
    {"wpa2psk", "32", "4", false, true},
    {"wpapskORwpa2psk", "48", "6", false, false},
};

constexpr Choice kEncryptions[] = {
    {"none", "0"}, {"wep", "1"}, {"tkip", "2"}, {"aes", "4"}, {"tkipORaes", "6"},
};

// Switching away from a RADIUS authentication while dynamic VLAN needs one is
// refused, unless MAC authentication against the remote database carries it.
bool dynamic_vlan_allows(int profile)
{
    auto type = read_needed(vap_key(0, profile, "vlanType"));
    if (!type)
        return false;
    // vlanType "1" or "2" counts as dynamic VLAN; any other value lets the switch go ahead.
    if (*type != "1" && *type != "2")
        return true;
    auto acl = read_needed(std::string(kWlan0Key) + "accessControlMode");
    if (!acl)
        return false;
    // accessControlMode "2" is the only value that lets the switch through.
    if (*acl != "2") {
        say("error: configure radius parameter not allowed when dynamic vlan is enabled");
        return false;
    }
    return true;
}

bool radius_configured()
{
    // A failed read is reported and does not stop the command.
    auto server = read_one("system:info802dot1x:authinfo:priRadIpAddr");
    if (server && *server == "0.0.0.0") {
        say("error: configure radius parameter before setting authentication type to 802dot1x/wpa/wpa2/wpaORwpa2");
        return false;
    }
    return true;
}

void set_wep_key(std::string& cmd, int k)
{
    const ReadAhead ahead(profile_reads(cmd));
    auto c = profile_command(cmd, {});
    if (!c)
        return;
    const ProfileRef& p = c->profile;
    const std::string& arg = c->text;
    if (!all_hex(arg)) {
        say("Non hexa decimal values not allowed");
        return;
    }
    // Example: a key type code "128" needs (128 - 24) / 4 = 26 hex digits. A type that cannot be
    // read or is unknown gives -1 and stops the command.
    const int needed = wepkey_len_needed(0, p.number);
    if (needed < 0)
        return;
    if (static_cast<int>(arg.size()) != needed) {
        std::printf("string should be %d characters\n", needed);
        return;
    }
    const std::string name = "key" + std::to_string(k);
    // Runs after the format checks, so a badly typed key is reported before a mode or encryption
    // refusal.
    if (!mode_allows(p) ||
        !encryption_allows(p, "error: " + name + " configuration not allowed for encryption-type none"))
        return;
    // A failed seal prints through seal and writes nothing.
    if (auto sealed = seal(arg))
        write_and_save(p.key("wepKey" + std::to_string(k)), *sealed);
}

constexpr std::string_view kProfileKeyNames[] = {"wepKey1", "wepKey2", "wepKey3", "wepKey4"};
constexpr std::string_view kBridgeKeyNames[] = {"wdsWepKey"};

// The generated keys of `type` as hex text, one per name of the family;
// nothing for a type that has no generator.
std::optional<std::vector<std::string>> generate(const WepFamily& family, std::string_view type, std::string_view typed)
{
    // A family with one name uses wdswepkeygen; any other count uses wepkeygen.
    if (family.keys.size() == 1) {
        auto key = wepkey::wdswepkeygen(type, typed);
        if (!key)
            return std::nullopt;
        return std::vector<std::string>{*key};
    }
    auto keys = wepkey::wepkeygen(type, typed);
    if (!keys)
        return std::nullopt;
    return std::vector<std::string>(keys->begin(), keys->end());
}

// `text` is the first line (key type or pass phrase), without its line end.
void store_with_keys(const WepFamily& family, std::string text, std::string_view record, std::string_view type,
                     std::string_view typed)
{
    auto keys = generate(family, type, typed);
    if (!keys)
        return;
    // Keys pair with names by position: key 0 goes to family.keys[0], and so on.
    for (std::size_t i = 0; i < keys->size(); ++i) {
        auto sealed = seal((*keys)[i]);
        // One failed seal abandons the whole batch, so neither the first line nor any key is
        // written.
        if (!sealed)
            return;
        // Each key line is "<record>:<name> <sealed>", after a '\n' that closes the previous line;
        // the last line is left open like the first.
        text += '\n';
        text += record;
        text += ':';
        text += family.keys[i];
        text += ' ';
        text += *sealed;
    }
    if (store_set_buffer(text))
        store_save();
}

}  // namespace

// The profile family: its key type, pass phrase and four keys sit under a vap or sta record.
const WepFamily kProfileWep{"wepKeyType", "wepPassPhrase", kProfileKeyNames, "weppasspharse is not set"};
// The bridge family sits under a wds record and has a single key.
const WepFamily kBridgeWep{"wdsWepKeyType", "wdsWepPassPhrase", kBridgeKeyNames, "wdsweppasspharse is not set"};

// ---- addressing --------------------------------------------------------------

std::optional<ProfileRef> profile_of(std::string_view cmd)
{
    const auto kind = shell::gettoken(cmd, 5);
    const int n = checked_int(shell::gettoken(cmd, 6).value_or(""));
    ProfileRef p;
    // Security profiles 1 to 8 map to vap0 to vap7; station-profile takes only 1, as sta0. number
    // keeps the 1-based value.
    if (kind == "security-profile" && n >= 1 && n <= 8) {
        p.name = "vap" + std::to_string(n - 1);
        p.record = "system:vapSettings:vapSettingTable:wlan0:" + p.name;
    } else if (kind == "station-profile" && n == 1) {
        p.station = true;
        p.name = "sta0";
        p.record = "system:staSettings:staSettingTable:wlan0:sta0";
    } else {
        return std::nullopt;
    }
    p.number = n;
    return p;
}

std::optional<std::string> bridge_record_of(std::string_view cmd)
{
    // Bridges read their number from token 7 and map 1 to 4 onto wds0 to wds3.
    const int n = checked_int(shell::gettoken(cmd, 7).value_or(""));
    if (shell::gettoken(cmd, 5) != "wireless-bridge" || n < 1 || n > 4)
        return std::nullopt;
    return "system:wdsSettings:wdsSettingTable:wlan0:wds" + std::to_string(n - 1);
}

std::string command_path(std::string_view cmd, int words)
{
    std::string path;
    // Joins the first `words` tokens with single spaces and stops at the first missing one. The
    // result is the path handed to shell::help.
    for (int i = 1; i <= words; ++i) {
        auto word = shell::gettoken(cmd, i);
        if (!word)
            break;
        if (i > 1)
            path += ' ';
        path += *word;
    }
    return path;
}

std::optional<std::string> profile_argument(std::string_view cmd, int n, int words, bool spaced,
                                            std::string_view missing_list)
{
    // `spaced` picks getspacedtoken; the pass phrase and pre-shared key commands ask for it.
    auto arg = spaced ? shell::getspacedtoken(cmd, n) : shell::gettoken(cmd, n);
    if (arg && !arg->empty() && *arg != "?")
        return arg;
    // "?" always shows help. A missing or empty value shows missing_list when one is given, and
    // help otherwise.
    if (arg && *arg == "?")
        shell::help(command_path(cmd, words));
    else if (!missing_list.empty())
        say(missing_list);
    else
        shell::help(command_path(cmd, words));
    return std::nullopt;
}

// ---- gates -------------------------------------------------------------------

std::optional<std::string> stored_operation_mode(int radio)
{
    if (radio != 0)
        return std::nullopt;
    auto mode = read_one(std::string(kWlan0Key) + "apMode");
    if (!mode || mode->empty())
        return std::nullopt;
    return mode;
}

int check_apmode_vap(int radio)
{
    auto mode = stored_operation_mode(radio);
    if (!mode)
        return -1;
    // By the operation-mode codes in radio.cpp, "1" is p2p and "4" is p2mp, while p2p-ap and
    // p2mp-ap pass. A missing mode returns -1 with no message.
    if (*mode == "1" || *mode == "4") {
        say("error: configuration not allowed for p2mp and p2p mode");
        return 0;
    }
    return 1;
}

std::optional<ProfileRef> security_gates(std::string_view cmd, ProfileGates gates)
{
    // The gates run in order and stop at the first failure: client (when asked for), radio,
    // operation mode, then the profile address and its status.
    if ((gates.client_gate && client_mode_refused()) || check_radio(radio_of(cmd)) != 1 || check_apmode_vap(0) != 1)
        return std::nullopt;
    auto p = profile_of(cmd);
    if (!p || (gates.status_gate && profile_status(0, p->number) != 1))
        return std::nullopt;
    return p;
}

std::vector<std::string> profile_reads(std::string_view cmd)
{
    std::vector<std::string> keys =
        gate_keys(cmd, kRadioGate,
                  {std::string(kWlan0Key) + "apMode", std::string(kWlan0Key) + "accessControlMode",
                   "system:info802dot1x:authinfo:priRadIpAddr"});
    if (auto p = profile_of(cmd)) {
        // These are vap keys for the profile number, even for a station profile.
        for (std::string_view last : {"vapProfileStatus", "wepKeyType", "vlanType", "authenticationType"})
            keys.push_back(vap_key(0, p->number, last));
        for (std::string_view last : {"encryption", "wepKeyType", "wepPassPhrase"})
            keys.push_back(p->key(last));
    }
    return keys;
}

std::optional<ProfileArgument> profile_command(std::string_view cmd, ProfileGates gates, bool spaced,
                                               std::string_view missing_list)
{
    auto p = security_gates(cmd, gates);
    if (!p)
        return std::nullopt;
    // The gates run before the argument is read, so a refused command shows no help.
    auto arg = profile_argument(cmd, kArg, kWords, spaced, missing_list);
    if (!arg)
        return std::nullopt;
    return ProfileArgument{std::move(*p), std::move(*arg)};
}

bool mode_allows(const ProfileRef& p)
{
    // Security profiles are refused in client mode, and the station profile is refused outside it.
    if (shell::client_mode() && !p.station) {
        say("error: security-profile setting not allowed in client mode");
        return false;
    }
    if (!shell::client_mode() && p.station) {
        say("error: station-profile setting not allowed in other than client mode");
        return false;
    }
    return true;
}

bool encryption_allows(const ProfileRef& p, std::string_view refusal)
{
    auto v = read_one(p.key("encryption"));
    // The refusal is printed only for "0"; a failed or empty read refuses silently.
    if (v && *v == "0")
        say(refusal);
    return v && !v->empty() && *v != "0";
}

int check_vlan_type(int radio, int profile)
{
    auto type = read_needed(vap_key(radio, profile, "vlanType"));
    if (!type)
        return -1;
    // Returns 1 only for vlanType "0", and -1 after a failed or empty read.
    return *type == "0" ? 1 : 0;
}

int check_authentication_type(int radio, int profile)
{
    auto acl = read_needed("system:wlanSettings:wlanSettingTable:wlan" + std::to_string(radio) + ":accessControlMode");
    if (!acl)
        return -1;
    // accessControlMode "2" answers 1 without reading the authentication type.
    if (*acl == "2")
        return 1;
    auto auth = read_needed(vap_key(radio, profile, "authenticationType"));
    if (!auth)
        return -1;
    // These are the codes of 802dot1x, wpa, wpa2 and wpaORwpa2, the rows of kAuthentications that
    // need RADIUS.
    return *auth == "2" || *auth == "4" || *auth == "8" || *auth == "12" ? 1 : 0;
}

int wepkey_len_needed(int radio, int profile)
{
    // In client mode the key type comes from the station record sta<profile - 1>; otherwise it
    // comes from the vap record.
    const std::string key = shell::client_mode() ? "system:staSettings:staSettingTable:wlan" + std::to_string(radio) + ":sta" +
                                                std::to_string(profile - 1) + ":wepKeyType"
                                          : vap_key(radio, profile, "wepKeyType");
    auto type = read_one(key);
    if (!type)
        return -1;
    // (bits - 24) / 4 hexadecimal digits
    for (const Choice& c : kWepKeyTypes)
        if (*type == c.code)
            return (checked_int(c.code) - 24) / 4;
    say("wepkeytype value is not set");
    return -1;
}

// ---- secrets -----------------------------------------------------------------

std::optional<std::string> seal(std::string_view text)
{
    std::string sealed = dbcom::db_encrypt(text);
    // An empty result from db_encrypt counts as failure.
    if (sealed.empty()) {
        say(kSealFailed);
        return std::nullopt;
    }
    return sealed;
}

std::optional<std::string> open_typed(std::string_view sealed)
{
    std::string text = dbcom::db_decrypt(sealed);
    // An empty decryption counts as unreadable; otherwise unescape_octetstring and then
    // decode_octetstring are applied to the plain text.
    if (text.empty())
        return std::nullopt;
    shell::unescape_octetstring(text);
    shell::decode_octetstring(text);
    return text;
}

// ---- generated WEP keys --------------------------------------------------------

void wep_keys_for_type(const WepFamily& family, std::string_view record, std::string_view type)
{
    auto sealed = read_token(std::string(record) + ":" + std::string(family.phrase_key));
    if (!sealed)
        return;
    // A read that works but comes back empty means no pass phrase is set, and nothing is written.
    if (sealed->empty()) {
        say(family.phrase_missing);
        return;
    }
    auto typed = open_typed(*sealed);
    if (!typed) {
        say("error: the stored pass phrase cannot be read, set wep-pass-phrase again");
        return;
    }
    // The new key type goes first in the batch, so it is stored only together with its generated
    // keys.
    std::string text = std::string(record) + ":" + std::string(family.type_key) + " " + std::string(type);
    store_with_keys(family, std::move(text), record, type, *typed);
}

void wep_keys_for_phrase(const WepFamily& family, std::string_view record, std::string_view sealed,
                         std::string_view typed)
{
    auto type = read_token(std::string(record) + ":" + std::string(family.type_key));
    if (!type)
        return;
    // Generating keys needs a key type, so an empty one stops the command before the phrase is
    // written.
    if (type->empty()) {
        say("wepkeytype value is not set");
        return;
    }
    std::string text;
    std::string entity(sealed);
    // The sealed phrase is octet-string encoded before it goes into the batch line.
    shell::encode_octetstring(entity);
    add_line(text, std::string(record) + ":" + std::string(family.phrase_key), entity);
    // add_line ends the line, and store_with_keys expects the first line without its end.
    text.pop_back();
    // The keys come from the typed phrase, not from the sealed text.
    store_with_keys(family, std::move(text), record, *type, typed);
}

// ---- handlers -------------------------------------------------------------------

void config_wlan_security_authentication(std::string& cmd)
{
    const ReadAhead ahead(profile_reads(cmd));
    // The choice list printed for a missing argument depends on client mode; a station is shown
    // only the words whose offered_to_station is set.
    auto c = profile_command(cmd, {}, false,
                             shell::client_mode() ? "\topen\tshared\twpapsk\twpa2psk"
                                           : "\topen\tshared\t802dot1x\twpa\twpa2\twpaORwpa2\n"
                                             "\twpapsk\twpa2psk\twpapskORwpa2psk");
    if (!c)
        return;
    const ProfileRef& p = c->profile;
    const Authentication* auth = nullptr;
    for (const Authentication& a : kAuthentications)
        if (a.word == c->text)
            auth = &a;
    if (!auth) {
        say("enter a valid option");
        return;
    }
    // Choices without RADIUS go through the dynamic VLAN test, and RADIUS choices go through the
    // server test further down.
    if (!auth->radius && !dynamic_vlan_allows(p.number))
        return;
    if (shell::client_mode() && !auth->offered_to_station)
        return;  // not offered to a station: nothing to say
    if (auth->radius && !radius_configured())
        return;
    if (!mode_allows(p))
        return;
    std::string text;
    // The authentication and its paired encryption are written in one buffer, so the two change
    // together.
    add_line(text, p.key("authenticationType"), auth->code);
    add_line(text, p.key("encryption"), auth->encryption);
    text.pop_back();  // the last line is left open: the store client ends it
    if (store_set_buffer(text))
        store_save();
}

void config_wlan_security_encryption(std::string& cmd)
{
    const ReadAhead ahead(profile_reads(cmd));
    auto c =
        profile_command(cmd, {}, false, shell::client_mode() ? "\tnone\twep\ttkip\taes" : "\tnone\twep\ttkip\taes\ttkipORaes");
    if (!c)
        return;
    auto code = parse_choice(c->text, kEncryptions, "enter a valid option");
    if (!code)
        return;
    // tkipORaes ("6") parses, but it is refused for a station.
    if (shell::client_mode() && *code == "6") {
        say("encryption type \"tkipORaes\" not supported in client mode");
        return;
    }
    if (mode_allows(c->profile))
        write_and_save(c->profile.key("encryption"), *code);
}

void config_wlan_security_wepkeytype(std::string& cmd)
{
    const ReadAhead ahead(profile_reads(cmd));
    // A station's key type does not hang on security profile 1's status.
    auto c = profile_command(cmd, {.status_gate = !shell::client_mode()}, false, "\t64\t128\t152");
    if (!c)
        return;
    auto type = parse_choice(c->text, kWepKeyTypes, "enter a valid option");
    if (!type || !mode_allows(c->profile) ||
        !encryption_allows(c->profile, "error: wepkeytype configuration not allowed for encryption-type none"))
        return;
    // The record is the vap or sta record that profile_of chose; the key type and the keys are
    // written together.
    wep_keys_for_type(kProfileWep, c->profile.record, *type);
}

void config_wlan_security_key1(std::string& cmd)
{
    set_wep_key(cmd, 1);
}
void config_wlan_security_key2(std::string& cmd)
{
    set_wep_key(cmd, 2);
}
void config_wlan_security_key3(std::string& cmd)
{
    set_wep_key(cmd, 3);
}
void config_wlan_security_key4(std::string& cmd)
{
    set_wep_key(cmd, 4);
}

void config_wlan_security_weppassphrase(std::string& cmd)
{
    const ReadAhead ahead(profile_reads(cmd));
    auto c = profile_command(cmd, {}, true);
    if (!c)
        return;
    const ProfileRef& p = c->profile;
    const std::string& phrase = c->text;
    // profile_argument already refuses an empty phrase, so only the upper bound is checked here.
    if (phrase.size() > 39) {
        say("string should be 1 to 39 characters");
        return;
    }
    if (!mode_allows(p) ||
        !encryption_allows(p, "error: wep-pass-phrase configuration not allowed for encryption-type none"))
        return;
    auto sealed = seal_typed(phrase);
    // The save before the write is this command's fixed order, not a slip:
    // a refused save stops the phrase before any key changes.
    if (!sealed || !store_save())
        return;
    // Both forms are passed on: the sealed phrase is stored, and the typed one feeds key
    // generation.
    wep_keys_for_phrase(kProfileWep, p.record, *sealed, phrase);
}

void config_wlan_security_keyno(std::string& cmd)
{
    const ReadAhead ahead(profile_reads(cmd));
    auto c = profile_command(cmd, {});
    if (!c)
        return;
    // Only digits pass, so "+2" is refused before parse_number checks the range 1 to 4.
    if (c->text.find_first_not_of("0123456789") != std::string::npos) {
        say("enter a valid value");
        return;
    }
    if (!parse_number(c->text, 1, 4, "enter a valid number") || !mode_allows(c->profile))
        return;
    write_and_save(c->profile.key("wepKeyNo"), c->text);  // stored as typed
}

void config_wlan_security_presharedkey(std::string& cmd)
{
    const ReadAhead ahead(profile_reads(cmd));
    auto c = profile_command(cmd, {}, true);
    if (!c)
        return;
    // Example: a 7-character key and a 64-character key are both refused.
    if (c->text.size() < 8 || c->text.size() > 63) {
        say("string should be 8 to 63 characters");
        return;
    }
    if (!mode_allows(c->profile) ||
        !encryption_allows(c->profile, "error: presharedkey configuration not allowed for encryption-type none"))
        return;
    // A failed seal writes nothing.
    if (auto sealed = seal_typed(c->text))
        write_and_save(c->profile.key("presharedKey"), *sealed);
}

}  // namespace commands

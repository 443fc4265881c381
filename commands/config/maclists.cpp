// MAC access control and the known-AP list: adding and deleting addresses
// in the two lists of wlan0, and where access control looks addresses up.
// An entry is the list's name, ":" and the address in stored form
// (upper-case pairs joined by "-"), with the value "1"; a set to the empty
// value removes it. Addresses are checked character by character before
// they become part of a key.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>

#include "command_table.h"
#include "config/conventions.h"
#include "config/maclists.h"
#include "handlers.h"
#include "shell.h"
#include "tokens.h"

namespace commands {

namespace {

constexpr int kArg = 6;
constexpr std::size_t kMacLength = 17;
constexpr std::size_t kSeparators[] = {2, 5, 8, 11, 14};

bool is_hex(char c)
{
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

std::string upper(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

std::string stored_mac(std::string_view typed)
{
    std::string out = upper(typed);
    for (char& c : out)
        if (c == ':' || c == ';')
            c = '-';
    return out;
}

bool listed_in(std::string_view listing, std::string_view mac)
{
    const std::string wanted = upper(mac);
    while (!listing.empty()) {
        const std::size_t eol = listing.find('\n');
        if (upper(listing.substr(0, eol)).find(wanted) != std::string::npos)
            return true;
        listing = eol == std::string_view::npos ? std::string_view() : listing.substr(eol + 1);
    }
    return false;
}

int check_mac_db(std::string_view table, std::string_view mac)
{
    std::string listing, err;
    if (dbcom::dbcom_iterate_buffer(shell::state, table, 4, listing, err) != 0) {
        report_error(err.empty() ? std::string_view("0") : std::string_view(err));
        return 1;  // counts as found: nothing is added twice
    }
    return listed_in(listing, mac) ? 1 : 0;
}

namespace {

constexpr std::string_view kAclTable = "system:accessControlSettings:wlanAccessControlLocalTable:wlan0";
constexpr std::string_view kKnownApTable = "system:apList:knownApTable:wlan0";
constexpr std::string_view kAclMode = "system:wlanSettings:wlanSettingTable:wlan0:accessControlMode";

constexpr std::string_view kLengthRefusal = "error:enter valid mac address";
constexpr std::string_view kFormRefusal = "enter a valid mac address";

bool local_list_in_use()
{
    auto mode = read_one(kAclMode);
    if (!mode)
        return false;
    if (*mode == "2") {
        say("error:macacl-database is set to remote, change its status to disable or local\n before adding "
            "mac-address");
        return false;
    }
    return true;
}

bool rogue_detection_on()
{
    auto detection = read_one("system:wlanSettings:wlanSettingTable:wlan0:rogueApDetection");
    if (!detection)
        return false;
    if (*detection == "0") {
        say("error:enable rogue-ap-detection before adding mac-address");
        return false;
    }
    return true;
}

struct MacList {
    std::string_view add_path, del_path;
    std::string_view table;
    bool (*may_add)();             // prints its own refusal
    std::string_view hex_refusal;  // a character of an added address that is no hex digit
    std::string_view exists;       // adding what is listed
    std::string_view del_length;   // deleting an address not 17 characters long
    bool del_checks_hex;
    std::string_view not_listed;  // deleting what is not listed
};

constexpr MacList kAcl{
    "config interface wlan 2.4GHz macacl-add",
    "config interface wlan 2.4GHz macacl-del",
    kAclTable,
    local_list_in_use,
    kLengthRefusal,
    "This Mac Address already exists in macacl-database.",
    kFormRefusal,
    false,
    "Error:Enter the Mac address which is in the trusted Station list.",
};

constexpr MacList kKnownAp{
    "config interface wlan 2.4GHz knownap-add",
    "config interface wlan 2.4GHz knownap-del",
    kKnownApTable,
    rogue_detection_on,
    kFormRefusal,
    "This Mac Address already exists in knownap list.",
    kLengthRefusal,
    true,
    "Error:Enter the Mac address which is in the Known AP list.",
};

std::string entry_key(const MacList& list, std::string_view mac)
{
    return std::string(list.table) + ":" + std::string(mac);
}

// Six ":"-separated pairs of hex digits, neither all zero nor broadcast.
bool addable_form(const MacList& list, std::string_view mac)
{
    if (shell::get_colon_tokens(mac) != 6) {  // ";" counts here, fails below
        say(kFormRefusal);
        return false;
    }
    if (mac == "00:00:00:00:00:00" || upper(mac) == "FF:FF:FF:FF:FF:FF") {
        say("error:Broadcast MAC address are not allowed,enter valid mac address");
        return false;
    }
    for (std::string_view rest = mac;;) {
        const std::size_t colon = rest.find(':');
        const std::string_view pair = rest.substr(0, colon);
        if (pair.size() != 2) {
            say(kLengthRefusal);
            return false;
        }
        if (!is_hex(pair[0]) || !is_hex(pair[1])) {
            say(list.hex_refusal);
            return false;
        }
        if (colon == std::string_view::npos)
            break;
        rest.remove_prefix(colon + 1);
    }
    if (is_multicast_mac(mac)) {
        say("error:multicast mac address not allowed");
        return false;
    }
    return true;
}

// Gates, the argument (usage when missing) and its length: 17 characters.
std::optional<std::string> mac_argument(std::string_view cmd, std::string_view path, std::string_view length_refusal)
{
    if (!pass_gates(cmd, kClientGate | kRadioGate))
        return std::nullopt;
    auto mac = argument_or_usage(cmd, kArg, path);
    if (mac && mac->size() != kMacLength) {
        say(length_refusal);
        return std::nullopt;
    }
    return mac;
}

// What the gates and the list checks read, for a ReadAhead.
std::vector<std::string> list_reads(std::string_view cmd)
{
    return gate_keys(cmd, kClientGate | kRadioGate,
                     {kAclMode, "system:wlanSettings:wlanSettingTable:wlan0:rogueApDetection"});
}

void add_mac(const MacList& list, std::string_view cmd)
{
    const ReadAhead ahead(list_reads(cmd));
    auto mac = mac_argument(cmd, list.add_path, kLengthRefusal);
    if (!mac || !list.may_add() || !addable_form(list, *mac))
        return;
    const std::string stored = stored_mac(*mac);
    if (check_mac_db(list.table, stored) != 0) {
        say(list.exists);
        return;
    }
    write_and_save(entry_key(list, stored), "1");
}

void delete_mac(const MacList& list, std::string_view cmd)
{
    const ReadAhead ahead(list_reads(cmd));
    // Both lists need the full 17 characters: the separators are replaced by
    // position, and a shorter text would find a listed address by its start.
    auto mac = mac_argument(cmd, list.del_path, list.del_length);
    if (!mac)
        return;
    std::string stored = upper(*mac);
    if (shell::get_colon_tokens(stored) != 6) {
        say(kFormRefusal);
        return;
    }
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const bool separator = std::find(std::begin(kSeparators), std::end(kSeparators), i) != std::end(kSeparators);
        if (separator)
            stored[i] = '-';
        else if (list.del_checks_hex && !is_hex(stored[i])) {
            say(kFormRefusal);
            return;
        }
    }
    if (check_mac_db(list.table, stored) == 0) {
        say(list.not_listed);
        return;
    }
    write_and_save(entry_key(list, stored), "");
}

// A value that must be there; nothing after saying why.
std::optional<std::string> read_present(const std::string& key)
{
    auto v = read_one(key);
    if (v && v->empty()) {
        say("error: unable to get value from database");
        return std::nullopt;
    }
    return v;
}

// Dynamic VLANs take their VLAN from the RADIUS server; unless the profile
// authenticates through RADIUS itself, it needs the remote MAC database.
bool dynamic_vlans_allow_leaving_remote()
{
    for (int vap = 0; vap < 8; ++vap) {
        const std::string record = "system:vapSettings:vapSettingTable:wlan0:vap" + std::to_string(vap) + ":";
        auto type = read_present(record + "vlanType");
        if (!type)
            return false;
        if (*type != "1" && *type != "2")
            continue;
        auto auth = read_present(record + "authenticationType");
        if (!auth)
            return false;
        if (*auth != "2" && *auth != "4" && *auth != "8" && *auth != "12") {
            std::printf("error: Cannot disable Remote MAC Address Database because Dynamic VLAN of Security "
                        "Profile %d is dependent on it!\n",
                        vap + 1);
            return false;
        }
    }
    return true;
}

}  // namespace

void config_wlan_macacl_add(std::string& cmd)
{
    add_mac(kAcl, cmd);
}
void config_wlan_macacl_del(std::string& cmd)
{
    delete_mac(kAcl, cmd);
}
void config_wlan_knownap_add(std::string& cmd)
{
    add_mac(kKnownAp, cmd);
}
void config_wlan_knownap_del(std::string& cmd)
{
    delete_mac(kKnownAp, cmd);
}

void config_wlan_macacl_database(std::string& cmd)
{
    static constexpr Choice modes[] = {{"local", "1"}, {"remote", "2"}, {"disable", "0"}};
    std::vector<std::string> keys = gate_keys(cmd, kClientGate | kRadioGate);
    for (int vap = 0; vap < 8; ++vap)
        for (std::string_view last : {":vlanType", ":authenticationType"})
            keys.push_back("system:vapSettings:vapSettingTable:wlan0:vap" + std::to_string(vap) + std::string(last));
    const ReadAhead ahead(keys);
    if (!pass_gates(cmd, kClientGate | kRadioGate))
        return;
    auto word = argument_or_usage(cmd, kArg, "config interface wlan 2.4GHz macacl-database");
    if (!word)
        return;
    auto code = parse_choice(*word, modes, "enter a valid option");
    if (!code || (*code != "2" && !dynamic_vlans_allow_leaving_remote()))
        return;
    if (store_set_buffer(std::string(kAclMode) + " " + std::string(*code)))
        store_save();
}

}  // namespace commands

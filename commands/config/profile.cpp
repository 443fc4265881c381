// Security profiles: name, SSID (also the station profile's), hidden network
// name, VLAN identifier, dynamic VLAN, VLAN access control and its policy,
// security separation and status, and the device's model that two of them
// consult. Names and SSIDs are stored in entity form.
#include <cstdio>

#include "command_table.h"
#include "config/conventions.h"
#include "config/security.h"
#include "handlers.h"
#include "shell.h"
#include "system/product.h"
#include "tokens.h"

namespace commands {
namespace {

constexpr int kArg = 8;
constexpr int kWords = 7;

// All but the SSID command are refused in client mode.
constexpr ProfileGates kVapGates{.client_gate = true};

// A profile setting chosen from words, behind an optional gate of its own
// that applies before the argument is looked at.
struct ProfileChoice {
    std::string_view key;
    std::span<const Choice> choices;
    std::string_view refusal;
    int (*gate)(int radio, int profile) = nullptr;
    std::string_view gate_refusal = {};
};

void apply_profile_choice(const ProfileChoice& row, std::string_view cmd)
{
    const ReadAhead ahead(profile_reads(cmd));
    auto p = security_gates(cmd, kVapGates);
    if (!p)
        return;
    if (row.gate && row.gate(0, p->number) != 1) {
        say(row.gate_refusal);
        return;
    }
    auto arg = profile_argument(cmd, kArg, kWords, false);
    if (!arg)
        return;
    if (auto code = parse_choice(*arg, row.choices, row.refusal))
        write_and_save(p->key(row.key), *code);
}

constexpr std::string_view kDynamicVlanRefusal =
    "error:  Dynamic VLAN featyure can be enabled only when Authentication is set to any Radius type "
    "authentication\n        ( wpa / wpa2/ wpaORwpa2 / 802dot1x )\n        or Remote MAC Address Database "
    "authentication for MAC Authentication feature";
constexpr Choice kVlanTypes[] = {{"disable", "0"}, {"optional", "1"}, {"required", "2"}};

constexpr ProfileChoice kHideNetworkName{"hideNetworkName", kEnableDisable, "enter a valid option "};
constexpr ProfileChoice kDynamicVlan{"vlanType", kVlanTypes, "enter a valid option ", check_authentication_type,
                                     kDynamicVlanRefusal};
constexpr ProfileChoice kVlanAccessControl{"vlanAccessControl", kEnableDisable, "enter a valid value", check_vlan_type,
                                           "error: vlan-access-control can be set when dynamic vlan is disabled."};
constexpr ProfileChoice kVlanAccessControlPolicy{
    "vlanAccessControlPolicy", kEnableDisable, "enter a valid value", check_vlan_type,
    "error: vlan-access-control-Policy can be set when dynamic vlan is disabled."};

constexpr Choice kSeparationAll[] = {{"disable", "0"}, {"unicast", "1"}, {"multicast", "2"}, {"enable", "3"}};
constexpr Choice kSeparationOnOff[] = {{"disable", "0"}, {"enable", "3"}};

// The gates, then free text for a profile key: length bounds, entity form.
std::optional<ProfileArgument> profile_text(std::string_view cmd, ProfileGates gates, std::size_t low,
                                            std::string_view refusal)
{
    auto c = profile_command(cmd, gates, true);
    if (!c)
        return std::nullopt;
    if (c->text.size() < low || c->text.size() > 32) {
        say(refusal);
        return std::nullopt;
    }
    shell::encode_octetstring(c->text);
    return c;
}

}  // namespace

// ---- handlers -------------------------------------------------------------------

void config_wlan_security_name(std::string& cmd)
{
    const ReadAhead ahead(profile_reads(cmd));
    if (auto name = profile_text(cmd, kVapGates, 1, "name should be 1 to 32 characters "))
        write_and_save(name->profile.key("vapProfileName"), name->text);
}

void config_wlan_security_ssid(std::string& cmd)
{
    const ReadAhead ahead(profile_reads(cmd));
    auto ssid = profile_text(cmd, {}, 2, "string should be 2 to 32 characters");
    if (ssid && mode_allows(ssid->profile))
        write_and_save(ssid->profile.key("ssid"), ssid->text);
}

void config_wlan_security_broadcast_ssid(std::string& cmd)
{
    apply_profile_choice(kHideNetworkName, cmd);
}
void config_wlan_security_vlan_type(std::string& cmd)
{
    apply_profile_choice(kDynamicVlan, cmd);
}
void config_wlan_security_vlan_access_control(std::string& cmd)
{
    apply_profile_choice(kVlanAccessControl, cmd);
}
void config_wlan_security_vlan_access_control_policy(std::string& cmd)
{
    apply_profile_choice(kVlanAccessControlPolicy, cmd);
}

void config_wlan_security_vlanid(std::string& cmd)
{
    const ReadAhead ahead(profile_reads(cmd));
    auto p = security_gates(cmd, kVapGates);
    if (!p)
        return;
    if (check_vlan_type(0, p->number) != 1) {
        say("error: vlan-id can be set when dynamic vlan is disabled.");
        return;
    }
    auto arg = profile_argument(cmd, kArg, kWords, false);
    if (!arg)
        return;
    if (arg->find_first_not_of("0123456789") != std::string::npos) {
        say("enter a valid value");
        return;
    }
    if (parse_number(*arg, 1, 4094, " enter a valid value"))
        write_and_save(p->key("vlanID"), *arg);  // stored as typed
}

void config_wlan_security_separation(std::string& cmd)
{
    const ReadAhead ahead(profile_reads(cmd));
    auto p = security_gates(cmd, kVapGates);
    if (!p)
        return;
    auto arg = shell::gettoken(cmd, kArg);
    auto kv530 = is_model(kModelKV530);
    if (!kv530)
        return;
    if (!arg || arg->empty() || *arg == "?") {
        say(*kv530 ? "options:\tdisable\tunicast\tmulticast\tenable" : "options:\tdisable\tenable");
        return;
    }
    const std::span<const Choice> words = *kv530 ? std::span<const Choice>(kSeparationAll) : kSeparationOnOff;
    if (auto code = parse_choice(*arg, words, "enter a valid option"))
        write_and_save(p->key("clientSeparation"), *code);
}

void config_wlan_security_status(std::string& cmd)
{
    const ReadAhead ahead(profile_reads(cmd));
    // Switching a profile on or off does not wait for it to be on.
    auto c = profile_command(cmd, {.client_gate = true, .status_gate = false});
    if (!c)
        return;
    if (c->profile.number == 8) {
        // On that model the last profile cannot be switched by the operator.
        auto kv530 = is_model(kModelKV530);
        if (!kv530)
            return;
        if (*kv530) {
            say("This operation cannot be performed on this security-profile");
            return;
        }
    }
    if (auto code = parse_choice(c->text, kEnableDisable, "enter a valid option"))
        write_and_save(c->profile.key("vapProfileStatus"), *code);
}

}  // namespace commands

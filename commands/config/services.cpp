// Remote management, SNMP and RADIUS: the login services, the SNMP agent
// (status, trap server and port, the three communities) and the RADIUS
// servers (addresses, ports, shared secrets) with re-authentication and the
// group-key update. Also the gate and the address and number rows that the
// other service commands share.
//
// A shared secret is sealed by the device's encryption tool before it is
// stored and is never printed; a secret the tool could not seal is not
// stored at all.
#include "config/services.h"

#include <cctype>
#include <cstdio>
#include <optional>
#include <string>

#include "command_table.h"
#include "config/identity.h"
#include "handlers.h"
#include "shell.h"
#include "tokens.h"

namespace commands {

// ---- shared with the time, DHCP, syslog and redirect commands -------------

int server_status(std::string_view key)
{
    auto v = read_one(key);
    return v && *v == "0" ? 0 : 1;
}

bool service_on(const ServiceGate& gate)
{
    if (gate.key.empty() || server_status(gate.key) == 1)
        return true;
    say(gate.refusal);
    return false;
}

namespace {

// Gates, the argument (usage when missing), the service gate and the row's
// own check, in that order; the argument when all of them let it through.
template <typename Row> std::optional<std::string> admitted_argument(const Row& row, std::string_view cmd)
{
    if (!pass_gates(cmd, row.gates))
        return std::nullopt;
    auto arg = argument_or_usage(cmd, row.token, row.path);
    if (!arg || !service_on(row.needs) || (row.allowed && !row.allowed()))
        return std::nullopt;
    return arg;
}

}  // namespace

void apply_number(const NumberSetting& row, std::string_view cmd)
{
    auto arg = admitted_argument(row, cmd);
    if (!arg)
        return;
    if (shell::isint(*arg) < 0) {
        say(row.not_digits);
        return;
    }
    const int v = checked_int(*arg);  // -1 when too large for an int
    if (v < row.low || v > row.high) {
        say(row.out_of_range);
        return;
    }
    if (store_set(row.key, *arg, row.set_form))
        store_save(row.save_form);
}

void apply_address(const AddressSetting& row, std::string_view cmd)
{
    auto arg = admitted_argument(row, cmd);
    if (arg && host_address_ok(*arg, row.refusals))
        write_and_save(row.key, *arg);
}

namespace {

constexpr int kArg = 4;  // every command here has a three-word path

constexpr std::string_view kSnmpStatus = "system:remoteSettings:snmpStatus";

// The rest of the line from token `n`, blanks kept; the usage when empty or "?".
std::optional<std::string> spaced_argument_or_usage(std::string_view cmd, int n, std::string_view path)
{
    auto arg = shell::getspacedtoken(cmd, n);
    if (!arg || arg->empty() || *arg == "?") {
        shell::help(path);
        return std::nullopt;
    }
    return arg;
}

// ---- on/off ------------------------------------------------------------------

constexpr Setting on_off(std::string_view path, unsigned gates, std::string_view key)
{
    return {.path = path,
            .token = kArg,
            .gates = gates,
            .choices = kEnableDisable,
            .refusal = "enter a valid option ",
            .key = key};
}

constexpr Setting kSsh = on_off("config remote ssh", kNoGate, "system:remoteSettings:sshStatus");
constexpr Setting kTelnet = on_off("config remote telnet", kNoGate, "system:remoteSettings:telnetStatus");
constexpr Setting kSnmp = on_off("config snmp snmp-status", kNoGate, kSnmpStatus);
constexpr Setting kGroupKeyUpdate = on_off("config radius update-global-key", kClientGate,
                                           "system:info802dot1x:authSetting:wpaGroupKeyUpdateCondition");

// ---- ports -------------------------------------------------------------------

constexpr std::string_view kRadiusPortRefusal =
    "error: invalid port number, port should be an integer value between 1 and 65535";

constexpr Setting radius_port(std::string_view path, std::string_view key,
                              std::string_view refusal = kRadiusPortRefusal)
{
    return {.path = path,
            .token = kArg,
            .gates = kClientGate,
            .choices = {},
            .low = 1,
            .high = 65535,
            .refusal = refusal,
            .key = key};
}

constexpr Setting kAuthPriPort =
    radius_port("config radius authentication-server-primary-port", "system:info802dot1x:authinfo:priRadPort");
constexpr Setting kAuthSndPort =
    radius_port("config radius authentication-server-secondary-port", "system:info802dot1x:authinfo:sndRadPort",
                "error: invalid port number, port should be an integer value between 1 and 65535 ");
constexpr Setting kAccntPriPort =
    radius_port("config radius accounting-server-primary-port", "system:info802dot1x:accntinfo:priAcntPort");
constexpr Setting kAccntSndPort =
    radius_port("config radius accounting-server-secondary-port", "system:info802dot1x:accntinfo:sndAcntPort");

constexpr NumberSetting kTrapPort{
    .path = "config snmp trap-port",
    .token = kArg,
    .gates = kNoGate,
    .needs = {kSnmpStatus, "error: enable snmp-status before configuring trap-port"},
    .low = 1,
    .high = 65535,
    .not_digits = "enter a valid value [range: 1-65535]",
    .out_of_range = "error: port number  should be between 1 and 65535 ",
    .key = "system:remoteSettings:trapPort",
};

// ---- seconds -----------------------------------------------------------------

// The interval means something only while the group key is updated. A read
// that fails, or brings no value, does not stand in the way.
bool group_key_update_on()
{
    std::string reply, err;
    if (dbcom::dbcom_get_buffer(shell::state, "system:info802dot1x:authSetting:wpaGroupKeyUpdateCondition", reply,
                                err) != 0)
        return true;
    if (shell::reply_value(reply) == "0") {
        say("error: enable Global Key updation");
        return false;
    }
    return true;
}

constexpr NumberSetting kReauthTime{
    .path = "config radius reauthentication-time",
    .token = kArg,
    .gates = kClientGate,
    .low = 1,
    .high = 99999,
    .not_digits = "enter a valid value [range: 1-99999]",
    .out_of_range = "reauthentication time should be between 1 and 99999(seconds) ",
    .key = "system:info802dot1x:authSetting:reauthTime",
};

constexpr NumberSetting kGroupKeyInterval{
    .path = "config radius update-global-key-interval",
    .token = kArg,
    .gates = kClientGate,
    .allowed = group_key_update_on,
    .low = 1,
    .high = 99999,
    .not_digits = "enter a valid value [range: 1-99999]",
    .out_of_range = "Global Key updation time should be between 1 and 99999(seconds) ",
    .key = "system:info802dot1x:authSetting:wpaGroupKeyUpdateIntervalSecond",
};

// ---- addresses ---------------------------------------------------------------

// A secondary server follows its primary: "0.0.0.0" means no primary yet. A
// failed read is reported and does not stand in the way.
bool primary_set(std::string_view key, std::string_view refusal)
{
    auto primary = read_one(key);
    if (primary && *primary == "0.0.0.0") {
        say(refusal);
        return false;
    }
    return true;
}

bool auth_primary_set()
{
    return primary_set("system:info802dot1x:authinfo:priRadIpAddr",
                       "error: configure primary radius authentication server before configuring secondary radius "
                       "authentication server");
}

bool accnt_primary_set()
{
    return primary_set("system:info802dot1x:accntinfo:priAcntIpAddr",
                       "error: configure primary radius accounting server before configuring secondary radius "
                       "accounting server");
}

constexpr AddressRefusals kTrapServerAddress{"enter a valid address ", "enter a valid address"};

constexpr AddressSetting kTrapServer{
    .path = "config snmp trap-server",
    .token = kArg,
    .gates = kNoGate,
    .needs = {kSnmpStatus, "error: enable snmp-status before configuring trap-server"},
    .refusals = kTrapServerAddress,
    .key = "system:remoteSettings:trapServerIP",
};

constexpr AddressSetting radius_server(std::string_view path, std::string_view key, bool (*allowed)() = nullptr)
{
    return {.path = path, .token = kArg, .gates = kClientGate, .allowed = allowed, .key = key};
}

constexpr AddressSetting kAuthPri =
    radius_server("config radius authentication-server-primary", "system:info802dot1x:authinfo:priRadIpAddr");
constexpr AddressSetting kAuthSnd = radius_server("config radius authentication-server-secondary",
                                                  "system:info802dot1x:authinfo:sndRadIpAddr", auth_primary_set);
constexpr AddressSetting kAccntPri =
    radius_server("config radius accounting-server-primary", "system:info802dot1x:accntinfo:priAcntIpAddr");
constexpr AddressSetting kAccntSnd = radius_server("config radius accounting-server-secondary",
                                                   "system:info802dot1x:accntinfo:sndAcntIpAddr", accnt_primary_set);

// ---- communities -------------------------------------------------------------

struct Community {
    std::string_view path;
    std::string_view snmp_off;  // refusal while SNMP is off
    bool blank_refused;         // the trap community names a blank on its own
    std::string_view too_long;
    std::string_view key;
};

constexpr Community kTrapCommunity{"config snmp trap-community",
                                   "error: enable snmp-status before configuring trap-community", true,
                                   "string should be 1 to 31 characters", "system:remoteSettings:trapServerCommunity"};
constexpr Community kReadCommunity{"config snmp read-community",
                                   "error: enable snmp-status before configuring read-community", false,
                                   "string should be 1 to 32 characters", "system:remoteSettings:readOnlyCommunity"};
constexpr Community kWriteCommunity{"config snmp write-community",
                                    "error: enable snmp-status before configuring write-community", false,
                                    "string should be 1 to 32 characters", "system:remoteSettings:readWriteCommunity"};

void set_community(const Community& row, std::string_view cmd)
{
    auto name = spaced_argument_or_usage(cmd, kArg, row.path);
    if (!name || !service_on({kSnmpStatus, row.snmp_off}))
        return;
    for (char c : *name) {
        if (row.blank_refused && c == ' ') {
            say("error: trap community name must not contain space");
            return;
        }
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            say("error: only alphanumeric characters are accepted,enter valid name");
            return;
        }
    }
    if (name->size() >= 32) {  // every community takes at most 31
        say(row.too_long);
        return;
    }
    // A community grants access to the agent: stored sealed as every other
    // secret. Letters and digits only, so no entity form or escaping applies.
    const std::string sealed = dbcom::db_encrypt(*name);
    if (sealed.empty()) {
        say("error: the community could not be encrypted");
        return;
    }
    write_and_save(row.key, sealed);
}

// ---- shared secrets ----------------------------------------------------------

struct Secret {
    std::string_view path;
    std::string_view too_long;
    std::string_view key;
};

constexpr std::string_view kSecretTooLong = "string should be 0 to 127 characters";

constexpr Secret kAuthPriSecret{"config radius authentication-server-primary-sharedsecret",
                                "string should be 1 to 127 characters",
                                "system:info802dot1x:authinfo:priRadSharedSecret"};
constexpr Secret kAuthSndSecret{"config radius authentication-server-secondary-sharedsecret", kSecretTooLong,
                                "system:info802dot1x:authinfo:sndRadSharedSecret"};
constexpr Secret kAccntPriSecret{"config radius accounting-server-primary-sharedsecret", kSecretTooLong,
                                 "system:info802dot1x:accntinfo:priAcntSharedSecret"};
constexpr Secret kAccntSndSecret{"config radius accounting-server-secondary-sharedsecret", kSecretTooLong,
                                 "system:info802dot1x:accntinfo:sndAcntSharedSecret"};

void set_secret(const Secret& row, std::string_view cmd)
{
    if (client_mode_refused())
        return;
    auto secret = spaced_argument_or_usage(cmd, kArg, row.path);
    if (!secret)
        return;
    if (secret->size() >= 128) {
        say(row.too_long);
        return;
    }
    // Entity form and escaping first, so that the secret reads back as the
    // other free-text values do once it is decrypted.
    shell::encode_octetstring(*secret);
    const std::string sealed = dbcom::db_encrypt(shell::escape_valuestring(*secret));
    if (sealed.empty()) {
        // Storing the empty text would silently drop the secret in use.
        say("error: the shared secret could not be encrypted");
        return;
    }
    write_and_save(row.key, sealed);
}

}  // namespace

// ---- handlers ------------------------------------------------------------------

void config_sshd(std::string& cmd)
{
    apply_setting(kSsh, cmd);
}
void config_telnet(std::string& cmd)
{
    apply_setting(kTelnet, cmd);
}
void config_snmp(std::string& cmd)
{
    apply_setting(kSnmp, cmd);
}
void config_snmp_trapserver(std::string& cmd)
{
    apply_address(kTrapServer, cmd);
}
void config_snmp_trapport(std::string& cmd)
{
    apply_number(kTrapPort, cmd);
}
void config_snmp_trapcommunity(std::string& cmd)
{
    set_community(kTrapCommunity, cmd);
}
void config_snmp_readcommunity(std::string& cmd)
{
    set_community(kReadCommunity, cmd);
}
void config_snmp_writecommunity(std::string& cmd)
{
    set_community(kWriteCommunity, cmd);
}

void config_radius_auth_priradip(std::string& cmd)
{
    apply_address(kAuthPri, cmd);
}
void config_radius_auth_priradport(std::string& cmd)
{
    apply_setting(kAuthPriPort, cmd);
}
void config_radius_auth_priradsharedsecret(std::string& cmd)
{
    set_secret(kAuthPriSecret, cmd);
}
void config_radius_auth_sndradip(std::string& cmd)
{
    apply_address(kAuthSnd, cmd);
}
void config_radius_auth_sndradport(std::string& cmd)
{
    apply_setting(kAuthSndPort, cmd);
}
void config_radius_auth_sndradsharedsecret(std::string& cmd)
{
    set_secret(kAuthSndSecret, cmd);
}
void config_radius_accn_priradip(std::string& cmd)
{
    apply_address(kAccntPri, cmd);
}
void config_radius_accn_priradport(std::string& cmd)
{
    apply_setting(kAccntPriPort, cmd);
}
void config_radius_accn_priradsharedsecret(std::string& cmd)
{
    set_secret(kAccntPriSecret, cmd);
}
void config_radius_accn_sndradip(std::string& cmd)
{
    apply_address(kAccntSnd, cmd);
}
void config_radius_accn_sndradport(std::string& cmd)
{
    apply_setting(kAccntSndPort, cmd);
}
void config_radius_accn_sndradsharedsecret(std::string& cmd)
{
    set_secret(kAccntSndSecret, cmd);
}
void config_radius_reauthtime(std::string& cmd)
{
    apply_number(kReauthTime, cmd);
}
void config_radius_updateglobalkey(std::string& cmd)
{
    apply_setting(kGroupKeyUpdate, cmd);
}
void config_radius_updateglobalkeyinterval(std::string& cmd)
{
    apply_number(kGroupKeyInterval, cmd);
}

}  // namespace commands

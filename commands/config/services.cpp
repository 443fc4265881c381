// Remote management, SNMP and RADIUS: the login services, the SNMP agent
// (status, trap server and port, the three communities) and the RADIUS
// servers (addresses, ports, shared secrets) with re-authentication and the
// group-key update.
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
namespace {

// Tokens count from 1, so the argument is the word right after the three path words. Every Setting
// below passes kArg, so this one constant moves them all if the paths ever change length.
constexpr int kArg = 4;  // every command here has a three-word path

// The SNMP on/off switch stores to this key, and the trap server, trap port and all three
// community settings name it in their when() condition, so all of them consult one stored value.
constexpr std::string_view kSnmpStatus = "system:remoteSettings:snmpStatus";

// ---- on/off ------------------------------------------------------------------

constexpr Setting on_off(std::string_view path, unsigned gates, std::string_view key)
{
    // Every on/off setting here shares the same refusal text and argument position; only the path,
    // the gate and the stored key differ.
    return on_off_setting(path, kArg, gates, "enter a valid option ", key);
}

// The remote-management and SNMP switches pass kNoGate, while the RADIUS settings further down
// pass kClientGate.
constexpr Setting kSsh = on_off("config remote ssh", kNoGate, "system:remoteSettings:sshStatus");
constexpr Setting kTelnet = on_off("config remote telnet", kNoGate, "system:remoteSettings:telnetStatus");
constexpr Setting kSnmp = on_off("config snmp snmp-status", kNoGate, kSnmpStatus);
constexpr std::string_view kGroupKeyUpdate = "system:info802dot1x:authSetting:wpaGroupKeyUpdateCondition";
// The group-key update switch stores to kGroupKeyUpdate, the same key group_key_update_on reads.
// Storing "0" here is what later makes the interval command refuse.
constexpr Setting kGroupKeyUpdateRow = on_off("config radius update-global-key", kClientGate, kGroupKeyUpdate);

// ---- ports -------------------------------------------------------------------

constexpr std::string_view kRadiusPortRefusal =
    "error: invalid port number, port should be an integer value between 1 and 65535";

// Every RADIUS port takes 1..65535 and passes kClientGate. The refusal defaults to
// kRadiusPortRefusal, and a caller may replace it for one port.
constexpr Setting radius_port(std::string_view path, std::string_view key,
                              std::string_view refusal = kRadiusPortRefusal)
{
    return number_setting(path, kArg, kClientGate, 1, 65535, refusal, key);
}

constexpr Setting kAuthPriPort =
    radius_port("config radius authentication-server-primary-port", "system:info802dot1x:authinfo:priRadPort");
// Only the secondary authentication port replaces the default refusal text; the other three RADIUS
// ports keep kRadiusPortRefusal.
constexpr Setting kAuthSndPort =
    radius_port("config radius authentication-server-secondary-port", "system:info802dot1x:authinfo:sndRadPort",
                "error: invalid port number, port should be an integer value between 1 and 65535 ");
constexpr Setting kAccntPriPort =
    radius_port("config radius accounting-server-primary-port", "system:info802dot1x:accntinfo:priAcntPort");
constexpr Setting kAccntSndPort =
    radius_port("config radius accounting-server-secondary-port", "system:info802dot1x:accntinfo:sndAcntPort");

// Unlike the RADIUS ports, the trap port passes kNoGate, its own out-of-range refusal and a
// separate text for an argument that is not a number. It is tied to kSnmpStatus through when(),
// with a refusal that names snmp-status.
constexpr Setting kTrapPort =
    number_setting("config snmp trap-port", kArg, kNoGate, 1, 65535, "error: port number  should be between 1 and 65535 ",
                   "system:remoteSettings:trapPort", "enter a valid value [range: 1-65535]")
        .when({kSnmpStatus, "error: enable snmp-status before configuring trap-port"});

// ---- seconds -----------------------------------------------------------------

// The interval means something only while the group key is updated. A read
// that fails, or brings no value, does not stand in the way.
bool group_key_update_on()
{
    // Only a reply whose value is exactly "0" refuses. For example, a stored "1", any other text,
    // or no reply at all returns true and lets the interval through.
    auto reply = quiet_reply(kGroupKeyUpdate);
    if (reply && shell::reply_value(*reply) == "0") {
        say("error: enable Global Key updation");
        return false;
    }
    return true;
}
// This lists the single key group_key_update_on reads. It is handed to checked_by beside the
// check, so what the check reads is declared where the check is attached.
constexpr std::string_view kGroupKeyReads[] = {kGroupKeyUpdate};

// Both seconds settings share this text for an argument that is not a number; it states the same
// 1..99999 range they enforce.
constexpr std::string_view kSecondsNotDigits = "enter a valid value [range: 1-99999]";

// The reauthentication time takes 1..99999 seconds and, like every RADIUS setting here, passes
// kClientGate.
constexpr Setting kReauthTime =
    number_setting("config radius reauthentication-time", kArg, kClientGate, 1, 99999,
                   "reauthentication time should be between 1 and 99999(seconds) ",
                   "system:info802dot1x:authSetting:reauthTime", kSecondsNotDigits);

// The interval takes the same 1..99999 range and also runs group_key_update_on. So while the
// update switch is stored as "0", a valid number is still refused.
constexpr Setting kGroupKeyInterval =
    number_setting("config radius update-global-key-interval", kArg, kClientGate, 1, 99999,
                   "Global Key updation time should be between 1 and 99999(seconds) ",
                   "system:info802dot1x:authSetting:wpaGroupKeyUpdateIntervalSecond", kSecondsNotDigits)
        .checked_by(group_key_update_on, kGroupKeyReads);

// ---- addresses ---------------------------------------------------------------

constexpr std::string_view kAuthPriKey = "system:info802dot1x:authinfo:priRadIpAddr";
constexpr std::string_view kAccntPriKey = "system:info802dot1x:accntinfo:priAcntIpAddr";
// Single-key lists of what auth_primary_set and accnt_primary_set read, handed to checked_by next
// to each check.
constexpr std::string_view kAuthPriReads[] = {kAuthPriKey};
constexpr std::string_view kAccntPriReads[] = {kAccntPriKey};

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
    // Guards the secondary authentication address with the primary authentication key.
    // accnt_primary_set below does the same for accounting, with its own key and text.
    return primary_set(kAuthPriKey,
                       "error: configure primary radius authentication server before configuring secondary radius "
                       "authentication server");
}

bool accnt_primary_set()
{
    return primary_set(kAccntPriKey,
                       "error: configure primary radius accounting server before configuring secondary radius "
                       "accounting server");
}

// The trap server passes kNoGate and two refusal texts. Like every SNMP setting except the status
// switch itself, it is tied to kSnmpStatus through when().
constexpr Setting kTrapServer =
    address_setting("config snmp trap-server", kArg, kNoGate, "system:remoteSettings:trapServerIP",
                    {"enter a valid address ", "enter a valid address"})
        .when({kSnmpStatus, "error: enable snmp-status before configuring trap-server"});

constexpr Setting radius_server(std::string_view path, std::string_view key)
{
    // RADIUS server addresses pass kClientGate and no refusal texts of their own.
    return address_setting(path, kArg, kClientGate, key);
}

// Primaries carry no check, while each secondary runs its primary check. An operator must
// therefore set the primary address first, or the secondary is refused.
constexpr Setting kAuthPri = radius_server("config radius authentication-server-primary", kAuthPriKey);
constexpr Setting kAuthSnd =
    radius_server("config radius authentication-server-secondary", "system:info802dot1x:authinfo:sndRadIpAddr")
        .checked_by(auth_primary_set, kAuthPriReads);
constexpr Setting kAccntPri = radius_server("config radius accounting-server-primary", kAccntPriKey);
constexpr Setting kAccntSnd =
    radius_server("config radius accounting-server-secondary", "system:info802dot1x:accntinfo:sndAcntIpAddr")
        .checked_by(accnt_primary_set, kAccntPriReads);

// ---- communities -------------------------------------------------------------

// Letters and digits only, so that no entity form or escaping applies; the
// trap community names a blank on its own.
bool community_characters_ok(std::string_view name, bool blank_named)
{
    // The loop stops at the first character that is not a letter or digit and prints one refusal.
    // An empty name passes here, leaving the length rule to the setting. The cast keeps
    // std::isalnum defined for bytes above 127. For example, "pub lic" gets the space refusal only
    // when blank_named, and the general refusal otherwise; "pub-lic" always gets the general one.
    for (char c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)))
            continue;
        say(blank_named && c == ' ' ? "error: trap community name must not contain space"
                                    : "error: only alphanumeric characters are accepted,enter valid name");
        return false;
    }
    return true;
}
// These are plain function pointers of the shape community() takes for its character check. Only
// the trap community uses the variant that names a blank.
bool alphanumeric(std::string_view name) { return community_characters_ok(name, false); }
bool alphanumeric_no_blank(std::string_view name) { return community_characters_ok(name, true); }

// A community grants access to the agent: stored sealed as every other
// secret. Every community takes at most 31 characters.
constexpr Setting community(std::string_view path, std::string_view snmp_off, bool (*characters_ok)(std::string_view),
                            std::string_view too_long, std::string_view key)
{
    // Each community passes kNoGate, a 31-character limit, its own too-long text and character
    // check, and a when() on kSnmpStatus with its own snmp-off refusal.
    return sealed_text_setting(path, kArg, kNoGate, 31, too_long, characters_ok,
                               "error: the community could not be encrypted", key)
        .when({kSnmpStatus, snmp_off});
}

// The trap community uses alphanumeric_no_blank; the read and write communities use alphanumeric.
constexpr Setting kTrapCommunity =
    community("config snmp trap-community", "error: enable snmp-status before configuring trap-community",
              alphanumeric_no_blank, "string should be 1 to 31 characters", "system:remoteSettings:trapServerCommunity");
constexpr Setting kReadCommunity =
    community("config snmp read-community", "error: enable snmp-status before configuring read-community",
              alphanumeric, "string should be 1 to 32 characters", "system:remoteSettings:readOnlyCommunity");
constexpr Setting kWriteCommunity =
    community("config snmp write-community", "error: enable snmp-status before configuring write-community",
              alphanumeric, "string should be 1 to 32 characters", "system:remoteSettings:readWriteCommunity");

// ---- shared secrets ----------------------------------------------------------

constexpr Setting shared_secret(std::string_view path, std::string_view key,
                                std::string_view too_long = "string should be 0 to 127 characters")
{
    // Shared secrets allow up to 127 characters and pass kClientGate. Where communities pass a
    // character check, these pass nullptr.
    return sealed_text_setting(path, kArg, kClientGate, 127, too_long, nullptr,
                               "error: the shared secret could not be encrypted", key);
}

// Only the primary authentication secret replaces the default too-long text; the other three
// secrets keep it.
constexpr Setting kAuthPriSecret =
    shared_secret("config radius authentication-server-primary-sharedsecret",
                  "system:info802dot1x:authinfo:priRadSharedSecret", "string should be 1 to 127 characters");
constexpr Setting kAuthSndSecret = shared_secret("config radius authentication-server-secondary-sharedsecret",
                                                 "system:info802dot1x:authinfo:sndRadSharedSecret");
constexpr Setting kAccntPriSecret = shared_secret("config radius accounting-server-primary-sharedsecret",
                                                  "system:info802dot1x:accntinfo:priAcntSharedSecret");
constexpr Setting kAccntSndSecret = shared_secret("config radius accounting-server-secondary-sharedsecret",
                                                  "system:info802dot1x:accntinfo:sndAcntSharedSecret");

}  // namespace

// ---- handlers ------------------------------------------------------------------

void config_sshd(std::string& cmd)
{
    // Each handler hands the command line to apply_setting together with its Setting. The Setting
    // alone carries the gates, checks, range and stored key, so a new command needs one Setting
    // and one line like this.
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
    apply_setting(kTrapServer, cmd);
}
void config_snmp_trapport(std::string& cmd)
{
    apply_setting(kTrapPort, cmd);
}
void config_snmp_trapcommunity(std::string& cmd)
{
    apply_setting(kTrapCommunity, cmd);
}
void config_snmp_readcommunity(std::string& cmd)
{
    apply_setting(kReadCommunity, cmd);
}
void config_snmp_writecommunity(std::string& cmd)
{
    apply_setting(kWriteCommunity, cmd);
}

// The RADIUS handlers follow the same pattern. A secondary address depends on its primary only
// through the check inside its Setting, not through anything in the handler.
void config_radius_auth_priradip(std::string& cmd)
{
    apply_setting(kAuthPri, cmd);
}
void config_radius_auth_priradport(std::string& cmd)
{
    apply_setting(kAuthPriPort, cmd);
}
void config_radius_auth_priradsharedsecret(std::string& cmd)
{
    apply_setting(kAuthPriSecret, cmd);
}
void config_radius_auth_sndradip(std::string& cmd)
{
    apply_setting(kAuthSnd, cmd);
}
void config_radius_auth_sndradport(std::string& cmd)
{
    apply_setting(kAuthSndPort, cmd);
}
void config_radius_auth_sndradsharedsecret(std::string& cmd)
{
    apply_setting(kAuthSndSecret, cmd);
}
void config_radius_accn_priradip(std::string& cmd)
{
    apply_setting(kAccntPri, cmd);
}
void config_radius_accn_priradport(std::string& cmd)
{
    apply_setting(kAccntPriPort, cmd);
}
void config_radius_accn_priradsharedsecret(std::string& cmd)
{
    apply_setting(kAccntPriSecret, cmd);
}
void config_radius_accn_sndradip(std::string& cmd)
{
    apply_setting(kAccntSnd, cmd);
}
void config_radius_accn_sndradport(std::string& cmd)
{
    apply_setting(kAccntSndPort, cmd);
}
void config_radius_accn_sndradsharedsecret(std::string& cmd)
{
    apply_setting(kAccntSndSecret, cmd);
}
void config_radius_reauthtime(std::string& cmd)
{
    apply_setting(kReauthTime, cmd);
}
void config_radius_updateglobalkey(std::string& cmd)
{
    apply_setting(kGroupKeyUpdateRow, cmd);
}
// This command succeeds only after config_radius_updateglobalkey has left something other than "0"
// stored, because of the check attached to kGroupKeyInterval.
void config_radius_updateglobalkeyinterval(std::string& cmd)
{
    apply_setting(kGroupKeyInterval, cmd);
}

}  // namespace commands

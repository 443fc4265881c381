// Cross-field rules: each row names the keys whose change triggers it and a
// check over the whole resulting state. Most mirror a gate the shell applies
// itself, so that no other client can store what the shell would refuse;
// the DHCP pool rules exist only here.
#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "store.h"

namespace confd {

namespace {

using Map = Settings::Map;

using dbcom::ErrorCode;
using Refusal = std::optional<ErrorCode>;

// An absent key reads as an empty view. The view points into the map's own string, so it is valid
// only while that entry lives.
std::string_view get(const Map& m, std::string_view k)
{
    auto it = m.find(k);
    return it == m.end() ? std::string_view{} : std::string_view(it->second);
}

std::uint32_t addr(const Map& m, std::string_view k)
{
    in_addr a{};
    // inet_aton needs a NUL-terminated string, which a view into the map does not promise.
    std::string s(get(m, k));
    return ::inet_aton(s.c_str(), &a) ? ntohl(a.s_addr) : 0;
}

// Only the exact text "1" counts as enabled; empty, absent or any other value is off.
bool on(const Map& m, std::string_view k)
{
    return get(m, k) == "1";
}

// A usable host address in the subnet: neither its network nor its
// broadcast address.
bool host_in(std::uint32_t ip, std::uint32_t net, std::uint32_t mask)
{
    return (ip & mask) == (net & mask) && (ip & ~mask) != 0 && (ip & ~mask) != ~mask;
}

Refusal dhcp_pool(const Map& m)
{
    if (!on(m, "system:dhcpsSettings:dhcpServerStatus"))
        return std::nullopt;
    const std::uint32_t ip = addr(m, "system:basicSettings:ipAddr");
    const std::uint32_t mask = addr(m, "system:basicSettings:netmaskAddr");
    const std::uint32_t start = addr(m, "system:dhcpsSettings:dhcpsIpStart");
    const std::uint32_t end = addr(m, "system:dhcpsSettings:dhcpsIpEnd");
    const std::uint32_t pool_mask = addr(m, "system:dhcpsSettings:dhcpsNetMask");
    if (!host_in(start, ip, mask))
        return ErrorCode::invalid_dhcp_start_ip;
    if (!host_in(end, ip, mask) || end < start)
        return ErrorCode::invalid_dhcp_end_ip;
    // The pool's own mask must put start and end in one network. An absent pool mask reads as 0,
    // and under that mask this check always passes.
    if ((start & pool_mask) != (end & pool_mask))
        return ErrorCode::subnet_mismatch;
    const std::uint32_t gw = addr(m, "system:dhcpsSettings:dhcpsGateway");
    if (gw != 0 && (!host_in(gw, ip, mask) || (gw >= start && gw <= end)))
        return ErrorCode::invalid_dhcp_gw;
    if (ip >= start && ip <= end)
        return ErrorCode::system_ip_belongs_to_dhcp_ip_pool;
    return std::nullopt;
}

Refusal system_address(const Map& m)
{
    const std::uint32_t ip = addr(m, "system:basicSettings:ipAddr");
    const std::uint32_t mask = addr(m, "system:basicSettings:netmaskAddr");
    // host_in compares the address with itself, so only its host part is tested. A zero mask has
    // to be refused explicitly because host_in accepts it.
    if (mask == 0 || mask == 0xffffffffu || !host_in(ip, ip, mask))
        return ErrorCode::invalid_ip;
    return std::nullopt;
}

// Against the static address; a leased address brings its own gateway.
Refusal system_gateway(const Map& m)
{
    // The static gateway is checked only while the DHCP client is off.
    if (on(m, "system:basicSettings:dhcpClientStatus"))
        return std::nullopt;
    const std::uint32_t gw = addr(m, "system:basicSettings:gatewayAddr");
    const std::uint32_t ip = addr(m, "system:basicSettings:ipAddr");
    const std::uint32_t mask = addr(m, "system:basicSettings:netmaskAddr");
    // A zero gateway is accepted; a gateway equal to the device's own address is not.
    if (gw != 0 && (gw == ip || !host_in(gw, ip, mask)))
        return ErrorCode::invalid_gateway_ip;
    return std::nullopt;
}

// Refuses with err unless the service switch is on, so a dependent setting can only be stored
// while its service is enabled.
Refusal needs(const Map& m, std::string_view flag, ErrorCode err)
{
    return on(m, flag) ? std::nullopt : Refusal(err);
}

// Profile rules: `key` is the touched key; its record is everything before
// the last ":".
std::string record_of(std::string_view key)
{
    // The trailing ':' is kept so that rec + "authenticationType" names a sibling key. For example
    // "system:vapSettings:x:vlanType" gives "system:vapSettings:x:".
    return std::string(key.substr(0, key.rfind(':') + 1));
}

// These are the authentication values for which profile_auth demands a primary server address;
// dynamic_vlan also accepts them.
bool radius_auth(std::string_view a)
{
    return a == "2" || a == "4" || a == "8" || a == "12";
}
// These are the authentication values for which the record's presharedKey must be non-empty.
bool psk_auth(std::string_view a)
{
    return a == "16" || a == "32" || a == "48";
}

Refusal profile_auth(const Map& m, std::string_view key)
{
    const std::string rec = record_of(key);
    const std::string_view auth = get(m, rec + "authenticationType");
    if (radius_auth(auth) && get(m, "system:info802dot1x:authinfo:priRadIpAddr") == "0.0.0.0")
        return ErrorCode::radius_auth_server_not_configured;
    if (psk_auth(auth) && get(m, rec + "presharedKey").empty())
        return ErrorCode::pre_shared_key_is_not_configured;
    return std::nullopt;
}

Refusal dynamic_vlan(const Map& m, std::string_view key)
{
    const std::string rec = record_of(key);
    const std::string_view type = get(m, rec + "vlanType");
    // A vlanType of "0", or none at all, needs nothing further.
    if (type == "0" || type.empty())
        return std::nullopt;
    // Any other vlanType is accepted if the record's authentication is one of radius_auth's
    // values, or if wlan0's accessControlMode is "2".
    if (radius_auth(get(m, rec + "authenticationType")) ||
        get(m, "system:wlanSettings:wlanSettingTable:wlan0:accessControlMode") == "2")
        return std::nullopt;
    return ErrorCode::invalid_authentication_type;
}

Refusal guard_interval(const Map& m)
{
    const std::string_view mode = get(m, "system:wlanSettings:wlanSettingTable:wlan0:operateMode");
    const std::string_view gi = get(m, "system:wlanSettings:wlanSettingTable:wlan0:guardInterval");
    // Any guard interval other than "0" needs operateMode "2" or "4". An absent guardInterval
    // reads as empty rather than "0", so it is refused under other modes too.
    if (gi != "0" && mode != "2" && mode != "4")
        return ErrorCode::guard_interval_error;
    return std::nullopt;
}

// Unused trigger slots stay empty and never match; a rule needing more than seven keys needs a
// larger array.
struct Rule {
    // Touched keys that trigger the rule: an exact key, or a suffix when it
    // starts with ":" (every profile record).
    std::array<std::string_view, 7> triggers;
    // The check is given the whole resulting state and the touched key that fired it; profile
    // rules use that key to find their record.
    std::function<Refusal(const Map&, std::string_view key)> check;
};

bool triggered(const Rule& r, std::string_view key)
{
    return std::any_of(r.triggers.begin(), r.triggers.end(), [&](std::string_view t) {
        if (t.empty())
            return false;
        // A suffix trigger matches only keys under "system:vapSettings:".
        // "system:vapSettings:x:vlanType" matches ":vlanType", but a key of that name under
        // "system:wlanSettings:" does not.
        return t.front() == ':' ? key.ends_with(t) && key.starts_with("system:vapSettings:") : key == t;
    });
}

const std::vector<Rule>& rules()
{
    // The rules are built once, on the first call. Their order is the order in which refusals are
    // reported, so an invalid system address is reported before any DHCP pool error.
    static const std::vector<Rule> kRules = {
        {{"system:basicSettings:ipAddr", "system:basicSettings:netmaskAddr"},
         [](const Map& m, std::string_view) { return system_address(m); }},
        {{"system:basicSettings:gatewayAddr"}, [](const Map& m, std::string_view) { return system_gateway(m); }},
        {{"system:basicSettings:ipAddr", "system:basicSettings:netmaskAddr", "system:dhcpsSettings:dhcpsIpStart",
          "system:dhcpsSettings:dhcpsIpEnd", "system:dhcpsSettings:dhcpsNetMask", "system:dhcpsSettings:dhcpsGateway",
          "system:dhcpsSettings:dhcpServerStatus"},
         [](const Map& m, std::string_view) { return dhcp_pool(m); }},
        {{"system:basicSettings:priDnsAddr", "system:basicSettings:sndDnsAddr"},
         [](const Map& m, std::string_view) {
             // DNS servers cannot be set while the address is leased.
             return on(m, "system:basicSettings:dhcpClientStatus") ? Refusal(ErrorCode::dhcp_client_enabled)
                                                                   : std::nullopt;
         }},
        {{"system:dhcpsSettings:dhcpServerStatus"},
         [](const Map& m, std::string_view) -> Refusal {
             // Server and client may both be on unless the two VLAN IDs read equal; two absent IDs
             // read equal too.
             if (on(m, "system:dhcpsSettings:dhcpServerStatus") && on(m, "system:basicSettings:dhcpClientStatus") &&
                 get(m, "system:dhcpsSettings:dhcpsVlanId") == get(m, "system:basicSettings:managementVlanID"))
                 return ErrorCode::dhcp_client_enabled;
             return std::nullopt;
         }},
        {{"system:logSettings:syslogSrvIp", "system:logSettings:syslogSrvPort"},
         [](const Map& m, std::string_view) {
             // The syslog destination can only be set while syslog is enabled.
             return needs(m, "system:logSettings:syslogStatus", ErrorCode::syslog_not_enabled);
         }},
        {{"system:remoteSettings:trapServerIP", "system:remoteSettings:trapPort",
          "system:remoteSettings:trapServerCommunity", "system:remoteSettings:readOnlyCommunity",
          "system:remoteSettings:readWriteCommunity"},
         [](const Map& m, std::string_view) {
             // Trap and community settings can only be set while SNMP is enabled.
             return needs(m, "system:remoteSettings:snmpStatus", ErrorCode::snmp_agent_not_enabled);
         }},
        {{"system:timeSettings:ntpAddr"},
         [](const Map& m, std::string_view) {
             // The NTP server can only be set while the NTP client is on.
             return needs(m, "system:timeSettings:ntpClientStatus", ErrorCode::ntp_client_not_enabled);
         }},
        {{"system:wlanSettings:wlanSettingTable:wlan0:guardInterval"},
         [](const Map& m, std::string_view) { return guard_interval(m); }},
        {{":authenticationType"}, profile_auth},
        {{":vlanType"}, dynamic_vlan},
    };
    return kRules;
}

}  // namespace

// Rules form the outer loop and touched keys the inner one. A rule fired by several touched keys
// is checked once per key, so each touched profile record is checked on its own. The first refusal
// found is returned, and an empty touched list checks nothing.
std::optional<dbcom::ErrorCode> check_rules(const Map& state, const std::vector<std::string>& touched)
{
    for (const Rule& r : rules())
        for (const std::string& k : touched)
            if (triggered(r, k))
                if (auto err = r.check(state, k))
                    return err;
    // No refusal: the resulting state is accepted.
    return std::nullopt;
}

}  // namespace confd

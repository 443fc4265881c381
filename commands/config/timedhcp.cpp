// Time (zone, NTP client and server, daylight saving), the device's DHCP
// server (pool, netmask, gateway, DNS and WINS, lease, VLAN, status), remote
// logging and the HTTP redirect, with the address range and server-address
// checks they use. The daemon checks the pool against the system address
// itself; these handlers refuse what is malformed before it is sent.
#include <arpa/inet.h>

#include <cstdio>
#include <optional>
#include <string>

#include "command_table.h"
#include "config/conventions.h"
#include "config/identity.h"
#include "config/services.h"
#include "config/tables.h"
#include "handlers.h"
#include "shell.h"
#include "tokens.h"

namespace commands {

// ---- checks ------------------------------------------------------------------

int check_ip_range(std::string_view start, std::string_view end)
{
    in_addr a{}, b{};
    if (::inet_aton(std::string(start).c_str(), &a) == 0 || ::inet_aton(std::string(end).c_str(), &b) == 0)
        return 1;
    return ntohl(a.s_addr) < ntohl(b.s_addr) ? 0 : 1;
}

namespace {

bool is_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// The scheme a label names: "ftp" before "https" before "http".
std::string_view scheme_in(std::string_view label)
{
    if (label.find("ftp") != std::string_view::npos)
        return "ftp://";
    if (label.find("https") != std::string_view::npos)
        return "https://";
    if (label.find("http") != std::string_view::npos)
        return "http://";
    return {};
}

// A dotted address a host may use; both checks print their reasons.
bool usable_address(std::string_view text)
{
    return host_address_ok(text, kIpAddress);
}

// The decision at the first letter of a label that names a scheme: what
// follows the scheme's characters is a name, an address or nothing usable.
// Nothing but scheme characters ("ftp" in "ftp.example.com") is no decision.
std::optional<int> after_scheme(std::string_view text, std::string_view label, std::string_view scheme)
{
    const std::size_t rest = label.find_first_not_of(scheme);
    if (rest == std::string_view::npos)
        return std::nullopt;
    if (is_letter(label[rest]))
        return 0;
    if (!is_digit(label[rest]))
        return 1;
    // The address is the first stretch of the text free of scheme characters.
    const std::size_t from = text.find_first_not_of(scheme);
    const std::size_t to = text.find_first_of(scheme, from);
    return usable_address(text.substr(from, to == std::string_view::npos ? to : to - from)) ? 0 : 1;
}

}  // namespace

int check_url(std::string_view text)
{
    std::string_view rest = text;
    for (;;) {
        const std::size_t dot = rest.find('.');
        const std::string_view label = rest.substr(0, dot);
        for (char c : label) {
            if (!is_letter(c))
                return is_digit(c) && usable_address(text) ? 0 : 1;
            const std::string_view scheme = scheme_in(label);
            if (scheme.empty())
                continue;
            if (auto decided = after_scheme(text, label, scheme))
                return *decided;
            break;
        }
        if (dot == std::string_view::npos)
            return 0;
        rest.remove_prefix(dot + 1);
    }
}

namespace {

constexpr int kArg = 4;

constexpr std::string_view kNtpAddr = "system:timeSettings:ntpAddr";
constexpr std::string_view kNtpClient = "system:timeSettings:ntpClientStatus";
// What "config time custom-ntp-server disable" puts back; the factory value.
constexpr std::string_view kDefaultNtpServer = "pool.ntp.org";
constexpr std::string_view kTooLongUrl = "string should be 0 to 119 characters";
constexpr std::string_view kSyslogStatus = "system:logSettings:syslogStatus";

// ---- on/off ------------------------------------------------------------------

constexpr Setting kNtpClientRow = on_off_setting("config time ntp-client", kArg, kNoGate, "enter a valid option", kNtpClient);
constexpr Setting kDaylightSaving = on_off_setting("config time daylightsaving", kArg, kNoGate, "enter a valid option",
                                                   "system:timeSettings:daylightSaving");
constexpr Setting kSyslogStatusRow =
    on_off_setting("config log syslog-status", kArg, kClientGate, "enter a valid value", kSyslogStatus);
constexpr Setting kDhcpServer = on_off_setting("config dhcp status", kArg, kClientGate, "enter a valid value",
                                               "system:dhcpsSettings:dhcpServerStatus");
constexpr Setting kRedirect = on_off_setting("config http-redirect", 3, kClientGate, "enter a valid option",
                                             "system:httpRedirectSettings:httpRedirectStatus");

// ---- addresses ---------------------------------------------------------------

// The pool and the DNS and WINS servers say "enter valid address" for a field.
constexpr AddressRefusals kPoolAddress{"enter valid address ", "enter valid address"};
constexpr AddressRefusals kMask{"enter valid address ", "enter a valid mask"};

constexpr Setting kSyslogServer =
    address_setting("config log syslog-server-ip", kArg, kClientGate, "system:logSettings:syslogSrvIp")
        .when({kSyslogStatus, "error: enable syslog before configuring syslog-server-ip"});

// ---- numbers -----------------------------------------------------------------

// These two print the error text as the store sent it: after " err" for the
// set, after "err" for the save.
constexpr Setting kDhcpVlan = number_setting("config dhcp vlan-id", kArg, kClientGate, 1, 4094,
                                             "enter a valid value [range: 1-4094]", "system:dhcpsSettings:dhcpsVlanId")
                                  .errors(kErrLeadText, kErrText);

constexpr Setting kSyslogPort =
    number_setting("config log syslog-server-port", kArg, kClientGate, 1, 65535, "enter a valid value [range: 1-65535]",
                   "system:logSettings:syslogSrvPort")
        .when({kSyslogStatus, "error: enable syslog before configuring syslog-server-port"})
        .errors(kErrLeadText, kErrText);

// ---- server names ------------------------------------------------------------

// A host name or address of at most 119 characters, stored as typed.
void set_server_name(std::string_view key, std::string_view name)
{
    if (name.size() >= 120) {
        say(kTooLongUrl);
        return;
    }
    if (check_url(name) != 0) {
        say("ERROR: Invalid URL");
        return;
    }
    write_and_save(key, name);
}

// A primary server (token 4) and, when given, a secondary (token 5). The
// primary is written first and stays written whatever befalls the secondary.
void set_server_pair(std::string_view cmd, std::string_view path, std::string_view primary_key,
                     std::string_view secondary_key)
{
    if (client_mode_refused())
        return;
    auto primary = argument_or_usage(cmd, kArg, path);
    if (!primary || !host_address_ok(*primary, kPoolAddress))
        return;
    write_and_save(primary_key, *primary);
    auto secondary = shell::gettoken(cmd, kArg + 1);
    if (secondary && host_address_ok(*secondary, kPoolAddress))
        write_and_save(secondary_key, *secondary);
}

// A part of the lease time: a number, or 0 for anything else. Capped well
// past the longest lease so that the sum cannot overflow.
long long lease_part(std::string_view text)
{
    const int v = shell::isint(text) < 0 ? 0 : checked_int(text);
    return v < 0 ? 1'000'000'000LL : v;
}

}  // namespace

// ---- time ----------------------------------------------------------------------

void config_timezone(std::string& cmd)
{
    static constexpr std::string_view path = "config time time-zone";
    if (client_mode_refused())
        return;
    auto name = argument(cmd, kArg);
    if (!name) {
        shell::help(path);
        show_timezone();
        return;
    }
    const auto zone = find_time_zone(*name);
    if (!zone) {
        say("enter a valid time-zone");
        return;
    }
    write_and_save("system:timeSettings:timeZone", zone->value);
}

void config_ntpserver(std::string& cmd)
{
    auto name = argument_or_usage(cmd, kArg, "config time ntp-server");
    if (!name)
        return;
    const ReadAhead ahead({std::string(kNtpClient), "system:timeSettings:customNtpServer"});
    if (!service_on({kNtpClient, "ERROR: enable ntp-client status before configuring ntp-server"}) ||
        !service_on({"system:timeSettings:customNtpServer",
                     "ERROR: enable custom_ntp_server status before configuring ntp-server"}))
        return;
    set_server_name(kNtpAddr, *name);
}

void config_ntp_client(std::string& cmd)
{
    apply_setting(kNtpClientRow, cmd);
}
void config_daylightsaving(std::string& cmd)
{
    apply_setting(kDaylightSaving, cmd);
}

void config_custom_ntp_server(std::string& cmd)
{
    if (!service_on({kNtpClient, "ERROR: enable ntp-client status before configuring custom-ntp-server"}))
        return;
    auto word = argument_or_usage(cmd, kArg, "config time custom-ntp-server");
    if (!word)
        return;
    auto code = parse_choice(*word, kEnableDisable, "enter a valid option");
    if (!code || !write_and_save("system:timeSettings:customNtpServer", *code))
        return;
    if (*code == "0")
        write_and_save(kNtpAddr, kDefaultNtpServer);
}

// ---- DHCP server -----------------------------------------------------------------

void config_dhcp_ip(std::string& cmd)
{
    if (client_mode_refused())
        return;
    auto start = argument_or_usage(cmd, kArg, "config dhcp ip-address");
    if (!start)
        return;
    auto end = shell::gettoken(cmd, kArg + 1);
    if (!end) {
        say("Error: Only one IP address is given, enter both Start IP Address and Ending IP Address");
        return;
    }
    if (shell::get_dot_tokens(*start) != 4) {
        say(kPoolAddress.not_four);
        return;
    }
    if (*start == "0.0.0.0" || *end == "0.0.0.0") {
        say("error: invalid ip address,enter valid ip address");
        return;
    }
    // The end's form is checked before the range, so that an end that is no
    // address is named as such rather than as a range fault.
    if (!address_fields_ok(*start, kPoolAddress) || !address_fields_ok(*end, kPoolAddress))
        return;
    if (check_ip_range(*start, *end) != 0) {
        say("error: invalid range, starting IP address should be less than ending IP address.");
        return;
    }
    if (checkIpClass(*start) != 1 || checkIpClass(*end) != 1)
        return;
    std::string text;
    add_line(text, "system:dhcpsSettings:dhcpsIpStart", *start);
    add_line(text, "system:dhcpsSettings:dhcpsIpEnd", *end);
    if (store_set_buffer(text))
        store_save();
}

void config_dhcp_netmask(std::string& cmd)
{
    if (client_mode_refused())
        return;
    auto mask = argument_or_usage(cmd, kArg, "config dhcp subnet-mask");
    if (!mask || !address_fields_ok(*mask, kMask))
        return;
    if (*mask == "0.0.0.0" || *mask == "255.255.255.255") {
        say("error: invalid netmask");
        return;
    }
    write_and_save("system:dhcpsSettings:dhcpsNetMask", *mask);
}

void config_dhcp_gateway(std::string& cmd)
{
    if (client_mode_refused())
        return;
    auto gateway = argument_or_usage(cmd, kArg, "config dhcp gateway");
    if (!gateway)
        return;
    if (shell::get_dot_tokens(*gateway) != 4) {
        say(kAddress.not_four);
        return;
    }
    if (*gateway == "0.0.0.0") {
        say("error: invalid ip address,enter valid Ip address");
        return;
    }
    if (host_address_ok(*gateway, kAddress))
        write_and_save("system:dhcpsSettings:dhcpsGateway", *gateway);
}

void config_dhcp_dns(std::string& cmd)
{
    set_server_pair(cmd, "config dhcp dns-server", "system:dhcpsSettings:dhcpsPriDns",
                    "system:dhcpsSettings:dhcpsSndDns");
}

void config_dhcp_wins(std::string& cmd)
{
    set_server_pair(cmd, "config dhcp wins-server", "system:dhcpsSettings:dhcpsPriWins",
                    "system:dhcpsSettings:dhcpsSndWins");
}

void config_dhcp_leasetime(std::string& cmd)
{
    static constexpr std::string_view path = "config dhcp lease-time";
    if (client_mode_refused())
        return;
    auto days = argument(cmd, kArg);
    auto hours = shell::gettoken(cmd, kArg + 1);
    auto minutes = shell::gettoken(cmd, kArg + 2);
    if (!days || !hours || !minutes) {
        shell::help(path);
        return;
    }
    const long long total = lease_part(*days) * 1440 + lease_part(*hours) * 60 + lease_part(*minutes);
    if (total < 2 || total > 143999) {
        say("time should be 2 to 143999 minutes ");
        return;
    }
    write_and_save("system:dhcpsSettings:dhcpsLeaseTime", std::to_string(total * 60));
}

void config_dhcp_vlanid(std::string& cmd)
{
    apply_setting(kDhcpVlan, cmd);
}

void config_dhcp(std::string& cmd)
{
    if (client_mode_refused())
        return;
    // With the server on the management VLAN, a DHCP client there would
    // compete with it; the refusal stands for either word.
    const ReadAhead ahead({"system:basicSettings:managementVlanID", "system:dhcpsSettings:dhcpsVlanId",
                           "system:basicSettings:dhcpClientStatus"});
    auto mgmt_vlan = read_one("system:basicSettings:managementVlanID");
    if (!mgmt_vlan)
        return;
    auto dhcp_vlan = read_one("system:dhcpsSettings:dhcpsVlanId");
    if (!dhcp_vlan || mgmt_vlan->empty() || dhcp_vlan->empty())
        return;
    if (*mgmt_vlan == *dhcp_vlan) {
        auto client = read_one("system:basicSettings:dhcpClientStatus");
        if (!client)
            return;
        if (*client == "1") {
            say("error: DHCP_CLIENT_ENABLED");
            return;
        }
    }
    apply_setting(kDhcpServer, cmd);
}

// ---- syslog and HTTP redirect -------------------------------------------------------

void config_syslog_status(std::string& cmd)
{
    apply_setting(kSyslogStatusRow, cmd);
}
void config_syslog_ip(std::string& cmd)
{
    apply_setting(kSyslogServer, cmd);
}
void config_syslog_port(std::string& cmd)
{
    apply_setting(kSyslogPort, cmd);
}

void config_hotspot_redirecturl(std::string& cmd)
{
    if (client_mode_refused())
        return;
    auto url = argument_or_usage(cmd, 3, "config http-redirect-url");
    if (!url || !service_on({"system:httpRedirectSettings:httpRedirectStatus",
                             "error: enable http-redirect status before configuring http-redirect-url"}))
        return;
    set_server_name("system:httpRedirectSettings:httpRedirectURL", *url);
}

void config_hotspot(std::string& cmd)
{
    apply_setting(kRedirect, cmd);
}

}  // namespace commands

// The device as a whole and its services: the system summary with the time,
// remote management, syslog, IP and current wireless sections, and the VLAN,
// RADIUS, DHCP server and SNMP sections that "show configuration" adds, and
// the log. Shared secrets are never shown: only their length, as asterisks.
// The date utility and the log's reader are started with an argument vector
// (the one run_utility); no shell sees the operator's file name.
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <span>
#include <vector>

#include "config/conventions.h"
#include "config/tables.h"
#include "device_root.h"
#include "handlers.h"
#include "show/displays.h"
#include "show/prefetch.h"
#include "show/show_common.h"
#include "show/system_show.h"
#include "show/wlan_show.h"
#include "system/utility.h"

namespace commands {

using show::Row;

// Whole minutes of `seconds`, as "days hours minutes". Leftover seconds are dropped and a negative
// count gives "0 0 0". Traced: 90061 makes 25 hours and 1 minute, then 1 day and 1 hour, so "1 1
// 1"; 3599 stays below an hour and gives "0 0 59".
std::string lease_text(std::string_view seconds)
{
    const int s = std::max(0, shell::isint(seconds));
    int days = 0, hours = 0, minutes = s / 60;
    if (s >= 3600) {
        hours = s / 3600;
        minutes = (s % 3600) / 60;
        if (hours >= 24) {
            days = hours / 24;
            hours %= 24;
        }
    }
    // Room for three ints of any sign and two blanks.
    char b[48];
    std::snprintf(b, sizeof b, "%d %d %d", days, hours, minutes);
    return b;
}

std::string mac_with_colons(std::string mac, bool capitals)
{
    // Overwrites the characters at 2, 5, 8, 11 and 14, the separators of a 17-character address,
    // whatever they hold; a shorter string is changed only within its length. With capitals,
    // "00-1a-2b-3c-4d-5e" becomes "00:1A:2B:3C:4D:5E".
    for (std::size_t i = 2; i < mac.size() && i <= 14; i += 3)
        mac[i] = ':';
    if (capitals)
        for (char& c : mac)
            if (c >= 'a' && c <= 'z')
                c = char(c - 'a' + 'A');
    return mac;
}

namespace {

// The first output line of the device's date utility, its line end kept,
// at most 49 characters; empty when it could not run.
std::string date_line()
{
    const UtilityResult r = show::date_output();
    // The utility's error output goes to the error stream, never into the listing.
    std::fputs(r.err.c_str(), stderr);
    // Output with no line end at all gives an empty line, since npos + 1 wraps to 0; a line cut at
    // 49 loses its line end.
    const std::string_view line = std::string_view(r.out).substr(0, r.out.find('\n') + 1);
    return std::string(line.substr(0, 49));
}

// Each backslash dropped, the character after it kept.
std::string without_backslashes(std::string_view v)
{
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        // A backslash at the very end is dropped with nothing kept: "a\:b" gives "a:b" and "x\"
        // gives "x".
        if (v[i] == '\\' && ++i == v.size())
            break;
        out += v[i];
    }
    return out;
}

// Linear lookup in the shared table; a code not listed gives an empty name, as does an unlisted
// index in time_zone_name.
std::string country_name(std::string_view code)
{
    for (const Country& c : country_list)
        if (c.code == code)
            return std::string(c.name);
    return {};
}

std::string time_zone_name(std::string_view index)
{
    for (const TimeZone& z : time_zone)
        if (z.value == index)
            return std::string(z.name);
    return {};
}

// Codes other than "1" and "0" give an empty word.
std::string_view enabled_word(std::string_view code)
{
    return code == "1" ? "enabled" : code == "0" ? "disabled" : "";
}

void show_time(std::FILE* out)
{
    const std::string date = date_line();
    const auto t = show::section_subtree("system:timeSettings");
    if (!t)
        return;
    // The two blank rows print as "\t \n" each. The date line then follows after a tab and keeps
    // its own line end, so an empty date leaves that tab with no line end.
    const std::array<Row, 6> rows = {{
        {"time-zone", time_zone_name(t->value("system:timeSettings:timeZone"))},
        {"ntp-server", t->value("system:timeSettings:ntpAddr")},
        {"ntp-client", std::string(enabled_word(t->value("system:timeSettings:ntpClientStatus")))},
        {"custom-ntp-server", std::string(enabled_word(t->value("system:timeSettings:customNtpServer")))},
        {"", ""},
        {"", ""},
    }};
    show::print_rows(out, rows);
    std::fprintf(out, "\t%s", date.c_str());
}

void show_remote(std::FILE* out)
{
    // Quiet reads: a failed read leaves the value, and so the word, empty, with no error printed.
    const std::array<Row, 2> rows = {{
        {"ssh", std::string(show::enable_word(show::quiet_token("system:remoteSettings:sshStatus")))},
        {"telnet", std::string(show::enable_word(show::quiet_token("system:remoteSettings:telnetStatus")))},
    }};
    std::fputs("\nremote \n", out);
    show::print_rows(out, rows);
}

// Always on the terminal.
void show_syslog()
{
    const show::Subtree t = show::iterate_subtree("system:logSettings");
    // A failed read is reported, but the block is still printed, its values empty since a failed
    // Subtree holds no rows.
    if (!t.ok)
        report_error(t.err, kErrTight);
    const std::array<Row, 3> rows = {{
        {"server-ip", t.value("system:logSettings:syslogSrvIp")},
        {"server-port", t.value("system:logSettings:syslogSrvPort")},
        {"syslog-status", std::string(show::enable_word(t.value("system:logSettings:syslogStatus")))},
    }};
    // Uses printf on stdout, whatever stream the listing writes to.
    std::printf("\nsyslog information\n");
    for (const Row& r : rows)
        std::printf("\t%s \t%s\n", std::string(r.label).c_str(), r.value.c_str());
}

void show_ip(std::FILE* out)
{
    // Addresses come from the monitor keys, the two switches from the basic settings; every read
    // is quiet.
    const std::array<Row, 7> rows = {{
        {"address", show::quiet_token("system:monitor:ipAddress")},
        {"netmask", show::quiet_token("system:monitor:subNetMask")},
        {"default-gateway", show::quiet_token("system:monitor:defaultGateway")},
        {"dns-server-primary", show::quiet_token("system:monitor:primaryDNS")},
        {"dns-server-secondary", show::quiet_token("system:monitor:secondaryDNS")},
        {"dhcp-client", std::string(show::enable_word(show::quiet_token("system:basicSettings:dhcpClientStatus")))},
        {"network-integrity-check",
         std::string(show::enable_word(show::quiet_token("system:basicSettings:networkIntegralityCheck")))},
    }};
    std::fputs("\nip \n", out);
    show::print_rows(out, rows);
}

// One RADIUS server: its line's label and the last components of its keys.
struct Server {
    // Last components only: print_servers joins each to the subtree's name with a colon.
    std::string_view label, address, port, secret;
};

constexpr Server kAuthServers[] = {
    {"authentication-server primary", "priRadIpAddr", "priRadPort", "priRadSharedSecret"},
    {"authentication-server secondary", "sndRadIpAddr", "sndRadPort", "sndRadSharedSecret"},
};
constexpr Server kAccountingServers[] = {
    {"accounting-server primary", "priAcntIpAddr", "priAcntPort", "priAcntSharedSecret"},
    {"accounting-server secondary", "sndAcntIpAddr", "sndAcntPort", "sndAcntSharedSecret"},
};

// How long the secret is, never what it is.
std::size_t secret_length(const std::string& sealed)
{
    // An empty stored value counts as 0 without running the encryption tool.
    if (sealed.empty())
        return 0;
    std::string plain = show::opened_secret(sealed);
    shell::unescape_octetstring(plain);
    // Opened, unescaped, then decoded from entity form, in that order, so the count is of the
    // plain bytes, not of their stored escaped form.
    shell::decode_octetstring(plain);
    return plain.size();
}

void print_servers(std::FILE* out, const show::Subtree& t, std::string_view subtree, std::span<const Server> servers)
{
    const std::string prefix = std::string(subtree) + ":";
    for (const Server& s : servers) {
        // Only this many asterisks reach the output; the opened text is dropped.
        const std::string stars(secret_length(t.value(prefix + std::string(s.secret))), '*');
        std::fprintf(out, "\t%s\t %s %s %s\n", std::string(s.label).c_str(),
                     t.value(prefix + std::string(s.address)).c_str(), t.value(prefix + std::string(s.port)).c_str(),
                     stars.c_str());
    }
}

}  // namespace

bool show_system_info(std::FILE* out)
{
    // Both sections are read before anything is written to `out`. A failure of either returns
    // false, which keeps show_system from running the "|" command.
    const auto basic = show::section_subtree("system:basicSettings");
    if (!basic)
        return false;
    const auto http = show::section_subtree("system:httpRedirectSettings");
    if (!http)
        return false;
    std::fputs("\n", out);
    const std::array<Row, 10> rows = {{
        {"apname", basic->value("system:basicSettings:apName")},
        {"ProductId", show::quiet_token("system:monitor:productId")},
        {"serialNo", show::quiet_token("system:monitor:sysSerialNumber")},
        {"macaddress", mac_with_colons(show::quiet_token("system:monitor:ethernetMacAddress"), true)},
        {"firmware-version", show::quiet_token("system:monitor:sysVersion")},
        {"country/region", country_name(basic->value("system:basicSettings:sysCountryRegion"))},
        {"http-redirect-status",
         std::string(show::enable_word(http->value("system:httpRedirectSettings:httpRedirectStatus")))},
        {"http-redirect-url", without_backslashes(http->value("system:httpRedirectSettings:httpRedirectURL"))},
        {"spanning-tree", std::string(show::enable_word(basic->value("system:basicSettings:spanTreeStatus")))},
        {"", ""},
    }};
    std::fputs("ap information\n", out);
    show::print_rows(out, rows);

    show_wlan_mac();
    show_time(out);
    show_remote(out);
    // Syslog goes to the terminal even when the rest of the summary goes to a file.
    show_syslog();
    show_ip(out);
    show_current_wlan_setting(out);
    return true;
}

void show_vlan(std::FILE* out)
{
    if (shell::client_mode())
        return;
    const auto t = show::section_subtree("system:basicSettings");
    if (!t)
        return;
    std::array<Row, 3> rows = {{{"management-vlan", ""}, {"untagged-vlan-status", ""}, {"untagged-vlan", ""}}};
    // Each row takes the value of the key whose display word equals its label. A row with no such
    // key stays empty, and only the untagged status is turned into a word.
    for (const auto& [key, value] : t->rows) {
        const auto word = display_word(key);
        for (Row& r : rows)
            if (word && *word == r.label)
                r.value = r.label == "untagged-vlan-status" ? std::string(show::enable_word(value)) : value;
    }
    std::fputs("\nvlan \n", out);
    show::print_rows(out, rows);
}

void show_radius(std::FILE* out)
{
    if (shell::client_mode())
        return;
    constexpr std::string_view kAuth = "system:info802dot1x:authinfo";
    constexpr std::string_view kAccounting = "system:info802dot1x:accntinfo";
    // A failed authentication read ends before the header. A failed accounting read after it
    // leaves only the authentication servers printed.
    const auto auth = show::section_subtree(kAuth);
    if (!auth)
        return;
    std::fputs("\nradius \n", out);
    print_servers(out, *auth, kAuth, kAuthServers);
    const auto accounting = show::section_subtree(kAccounting);
    if (!accounting)
        return;
    print_servers(out, *accounting, kAccounting, kAccountingServers);
    // Unlike the server reads, a failure here is reported and the three lines still print, their
    // values empty.
    const show::Subtree t = show::iterate_subtree("system:info802dot1x:authSetting");
    if (!t.ok)
        report_error(t.err, kErrTight);
    const std::string condition = t.value("system:info802dot1x:authSetting:wpaGroupKeyUpdateCondition");
    std::fprintf(out, "\tReauthentication Time(Seconds)   %s\n",
                 t.value("system:info802dot1x:authSetting:reauthTime").c_str());
    // The key update period is shown only for condition "1"; the condition itself is printed as
    // its stored code.
    if (condition == "1")
        std::fprintf(out, "\tGlobal Key Update Period(Seconds) %s\n",
                     t.value("system:info802dot1x:authSetting:wpaGroupKeyUpdateIntervalSecond").c_str());
    std::fprintf(out, "\tUpdate Condition   %s\n", condition.c_str());
}

void show_dhcp(std::FILE* out)
{
    if (shell::client_mode())
        return;
    const auto t = show::section_subtree("system:dhcpsSettings");
    if (!t)
        return;
    auto v = [&](std::string_view last) { return t->value("system:dhcpsSettings:" + std::string(last)); };
    // Each value is followed by a blank, so a lease of 90061 seconds prints "\tlease-time 1 1 1
    // \n", and an empty value still leaves its blank.
    struct Line {
        std::string_view label;
        std::vector<std::string> values;
    };
    const Line lines[] = {
        {"ip-address", {v("dhcpsIpStart"), v("dhcpsIpEnd")}},
        {"subnet-mask", {v("dhcpsNetMask")}},
        {"gateway", {v("dhcpsGateway")}},
        {"dns-server-primary", {v("dhcpsPriDns"), v("dhcpsSndDns")}},
        {"wins-server-primary", {v("dhcpsPriWins"), v("dhcpsSndWins")}},
        {"lease-time", {lease_text(v("dhcpsLeaseTime"))}},
        {"status", {std::string(show::enable_word(v("dhcpServerStatus")))}},
        {"vlan-id", {v("dhcpsVlanId")}},
    };
    std::fputs("\ndhcp-server \n\n", out);
    for (const Line& l : lines) {
        std::fprintf(out, "\t%s ", std::string(l.label).c_str());
        for (const std::string& value : l.values)
            std::fprintf(out, "%s ", value.c_str());
        std::fputs("\n", out);
    }
}

void show_snmp(std::FILE* out)
{
    if (shell::client_mode())
        return;
    const auto t = show::section_subtree("system:remoteSettings");
    if (!t)
        return;
    auto v = [&](std::string_view last) { return t->value("system:remoteSettings:" + std::string(last)); };
    // Communities are stored sealed; the operator sees them as typed.
    auto community = [&](std::string_view last) {
        const std::string sealed = v(last);
        // An empty value stays empty and starts no run of the encryption tool.
        return sealed.empty() ? sealed : show::opened_secret(sealed);
    };
    const std::array<Row, 6> rows = {{
        {"status", std::string(show::enable_word(v("snmpStatus")))},
        {"trap-server-ip", v("trapServerIP")},
        {"trap-server-community", community("trapServerCommunity")},
        {"read-community", community("readOnlyCommunity")},
        {"read-write-community", community("readWriteCommunity")},
        {"trap-port", v("trapPort")},
    }};
    std::fputs("\nsnmp\n", out);
    show::print_rows(out, rows);
}

void show_system(std::string& cmd)
{
    show::Listing listing(cmd);
    // finish runs only after a complete summary. Otherwise the file is closed with the listing and
    // the "|" command never runs.
    if (show_system_info(listing.out()))
        listing.finish();
}

void show_time_info(std::string&)
{
    // Always the terminal: the command text, and any "> file" in it, is not looked at.
    show_time(stdout);
}

// The log takes a file but no "|" command.
void show_log(std::string& cmd)
{
    if (shell::client_mode())
        return;
    show::Listing listing(cmd);
    // Text buffered in the stream is flushed first, so it lands before the log reader, handed the
    // stream's descriptor, adds its output.
    std::fflush(listing.out());
    const UtilityResult r = run_utility(
        Utility{"cat", {lx::device_path("/var/log/messages")}, std::nullopt, true, 60, ::fileno(listing.out())});
    // The file, if any, is closed when the listing goes out of scope, since finish is not called.
    std::fputs(r.err.c_str(), stderr);
}

}  // namespace commands

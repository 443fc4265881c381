// System identity and IP: AP name, country (with the reboot it needs), the
// management address and netmask, default gateway, DNS servers, DHCP client
// and the network integrity check. Operator text is checked field by field
// before it is stored; the country is taken only from the table, so what is
// stored is always one of its codes.
#include <arpa/inet.h>
#include <unistd.h>

#include <cstdio>

#include "command_table.h"
#include "config/conventions.h"
#include "config/identity.h"
#include "config/tables.h"
#include "handlers.h"
#include "shell.h"
#include "tokens.h"

namespace commands {
namespace {

// Every basic-settings key is this prefix plus a last part, so basic_key("apName") gives
// "system:basicSettings:apName".
constexpr std::string_view kBasic = "system:basicSettings:";
std::string basic_key(std::string_view last) { return std::string(kBasic) + std::string(last); }

// The address the device is using now. The gateway check compares against it, and the DHCP client
// command reads it before and after a change.
constexpr std::string_view kMonitorIp = "system:monitor:ipAddress";
constexpr std::string_view kRegionKey = "system:monitor:region";

constexpr AddressRefusals kNetmask{"enter valid netmask ", "enter a valid netmask"};

int octet(std::string_view address, int n) { return checked_int(shell::get_dot_token(address, n).value_or("")); }

// Region limits on the country: "NA" and "JP" devices take only their own.
bool region_allows(std::string_view region, std::string_view code)
{
    // A region other than "NA" or "JP", including an empty one, allows every code in the table.
    if (region == "NA" && code != "840" && code != "5001") {
        say("only country names unitedstates and canada are accepted");
        return false;
    }
    if (region == "JP" && code != "392") {
        say("only country name japan is accepted");
        return false;
    }
    return true;
}

// Restricted regions see only the pairs they accept; every other region gets the full table from
// show_country.
void list_countries_for(std::string_view region)
{
    if (region == "NA")
        say("unitedstates,840 \t canada,5001");
    else if (region == "JP")
        say("japan,392");
    else
        show_country();
}

// The wireless settings a country change resets, in the order written.
struct Reset {
    // Appended to kWlan0Key when the reset buffer is built in config_country.
    std::string_view key;  // under the radio's key prefix
    std::string_view value;
};
// Each of these entries becomes one line of a single buffer that is stored and saved before the
// reboot.
constexpr Reset kCountryReset[] = {
    {"operateMode", "2"}, {"apMode", "0"},   {"channel", "0"},       {"preambleType", "0"},
    {"txPower", "0"},     {"mcsRate", "99"}, {"guardInterval", "0"}, {"channelWidth", "0"},
    {"radioStatus", "1"},
};

// Cross-check for the integrity setting. Any code other than "1" passes without a read, so only
// enabling the check needs a gateway, and a failed read refuses it.
bool gateway_present(std::string_view code)
{
    if (code != "1")
        return true;
    auto gateway = read_token("system:monitor:defaultGateway");
    if (!gateway)
        return false;
    // An all-zero gateway counts as no gateway.
    if (*gateway == "0.0.0.0") {
        say("error: Integrity check cannot be enabled with default gateway empty");
        return false;
    }
    return true;
}

// False, after saying why when there is a reason to, unless the device's
// own DHCP server leaves the management network to an outside one.
bool own_dhcp_server_allows_client()
{
    // A failed read or an empty VLAN on either side refuses without a message of its own here.
    auto mgmt_vlan = read_one(basic_key("managementVlanID"));
    if (!mgmt_vlan)
        return false;
    auto dhcps_vlan = read_one("system:dhcpsSettings:dhcpsVlanId");
    if (!dhcps_vlan || mgmt_vlan->empty() || dhcps_vlan->empty())
        return false;
    // When the server sits on another VLAN, its status is never read.
    if (*mgmt_vlan != *dhcps_vlan)
        return true;
    auto server = read_one("system:dhcpsSettings:dhcpServerStatus");
    if (!server)
        return false;
    if (*server == "1") {
        say("error: DHCP_SERVER_ENABLED");
        return false;
    }
    return true;
}

// The argument is word 4 and there is no gate. gateway_present receives the chosen code before it
// is stored.
constexpr Setting kIntegrityCheck = on_off_setting("config ip network-integrity-check", 4, kNoGate,
                                                   "enter a valid option ", "system:basicSettings:networkIntegralityCheck")
                                        .cross_checked_by(gateway_present);

}  // namespace

// ---- checks -------------------------------------------------------------------

int isValidApName(std::string_view name, std::size_t len)
{
    // substr clamps, so a len longer than the view keeps the whole name.
    name = name.substr(0, len);
    if (name.empty() || name.back() == '-')
        return 1;
    bool digits_only = true;
    for (char c : name) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != '-')
            return 1;
        digits_only = digits_only && digit;
    }
    // "ap-1" and "-ap" give 0; "1234" gives 1 because it is all digits. A leading "-" is accepted.
    return digits_only ? 1 : 0;
}


int checkIpClass(std::string_view address)
{
    // inet_aton also accepts short forms, but the value below is always four octets in host order.
    in_addr addr{};
    if (::inet_aton(std::string(address).c_str(), &addr) == 0) {
        say("invalid ip-address");
        return 0;
    }
    const uint32_t host = ntohl(addr.s_addr);
    const unsigned first = host >> 24;
    const unsigned last = host & 0xffu;
    if (last == 0 || last == 255) {
        say("error: This IP Address is not allowed, since IP address in format x.x.x.0\n and "
            "x.x.x.255 belongs to Reserved IP Address category.");
        return 0;
    }
    if (first >= 224 && first <= 239) {
        say("error: Multicast Address not allowed ");
        return 0;
    }
    if (first == 127) {
        say("error: Loopback Address not allowed ");
        return 0;
    }
    // At this point first is 0 to 126 or 128 to 223. Anything from 240 up falls through to
    // "invalid ip-address".
    if (first <= 223)
        return 1;
    say("invalid ip-address");
    return 0;
}

// ---- handlers -------------------------------------------------------------------

void config_apname(std::string& cmd)
{
    auto name = shell::getspacedtoken(cmd, 3);
    if (!name || name->empty() || *name == "?") {
        shell::help("config apname");
        return;
    }
    // The character check comes first, so a 16-character valid name gets the length message
    // instead.
    if (isValidApName(*name, name->size()) != 0) {
        say("enter valid name");
        return;
    }
    if (name->size() >= 16) {
        say("Name should be less than or equal to 15 characters");
        return;
    }
    // On a failed set the prompt keeps the old name and nothing is saved.
    if (!store_set(basic_key("apName"), *name, kErrNumber))
        return;
    // The prompt shows the name from the next line on, once the store took it.
    shell::pmt = *name;
    // The prompt has already changed, whatever the save returns.
    store_save();
}

void config_country(std::string& cmd)
{
    // With no name given, the help is followed by the countries the stored region accepts. A
    // failed region read skips that list.
    auto name = argument(cmd, 3);
    if (!name) {
        shell::help("config country");
        if (auto region = read_one(kRegionKey))
            list_countries_for(*region);
        return;
    }
    // Names the two keys this command goes on to read.
    const ReadAhead ahead({basic_key("sysCountryRegion"), std::string(kRegionKey)});
    auto current = read_one(basic_key("sysCountryRegion"));
    if (!current)
        return;
    const auto country = find_country(*name);
    if (!country) {
        say("enter a valid country region");
        return;
    }
    // Choosing the stored country again ends quietly, with no confirmation and no reboot.
    if (country->code == *current)
        return;
    std::printf("country :%s\n", name->c_str());
    std::printf("code :%.*s\n", static_cast<int>(country->code.size()), country->code.data());
    // The country and its code are printed before the region is checked, so a refused change still
    // shows them.
    auto region = read_one(kRegionKey);
    if (!region || !region_allows(*region, country->code))
        return;
    // Nothing is written until the operator confirms.
    if (!confirm_reboot("Changed country/region is applied only after rebooting"))
        return;
    // The country is saved before the radio reset. If the reset set or save fails, the new code
    // stays stored but the device does not reboot.
    if (!write_and_save(basic_key("sysCountryRegion"), country->code))
        return;
    std::string reset;
    for (const Reset& r : kCountryReset)
        add_line(reset, std::string(kWlan0Key) + std::string(r.key), r.value);
    if (!store_set_buffer(reset, kErrLeadNumberThenName) || !store_save(kErrNumberThenName))
        return;
    // Reached only after the country, the reset lines and their save all succeed.
    reboot_device();
}

void config_ip_address(std::string& cmd)
{
    auto address = argument_or_usage(cmd, 4, "config ip address");
    if (!address || !address_fields_ok(*address, kIpAddress))
        return;
    // Refused with a message of its own before checkIpClass, which would otherwise call it
    // reserved.
    if (*address == "0.0.0.0") {
        say("error: invalid IP address");
        return;
    }
    if (checkIpClass(*address) != 1)
        return;
    std::string text;
    add_line(text, basic_key("ipAddr"), *address);
    // The netmask is optional word 5. Without it, only the address is stored and the old netmask
    // stays.
    if (auto mask = shell::gettoken(cmd, 5)) {
        if (!address_fields_ok(*mask, kNetmask))
            return;
        if (*mask == "0.0.0.0" || *mask == "255.255.255.255") {
            say("error: invalid netmask");
            return;
        }
        add_line(text, basic_key("netmaskAddr"), *mask);
    }
    text.pop_back();  // the last line is left open: the store client ends it
    // The address and netmask go in as one buffer and are saved only if the set succeeds.
    if (store_set_buffer(text))
        store_save();
}

void config_ip_gateway(std::string& cmd)
{
    auto gateway = argument_or_usage(cmd, 4, "config ip default-gateway");
    if (!gateway)
        return;
    // The field count is checked before anything is read.
    if (shell::get_dot_tokens(*gateway) != 4) {
        say(kAddress.not_four);
        return;
    }
    const ReadAhead ahead({basic_key("networkIntegralityCheck"), std::string(kMonitorIp)});
    // Clearing the gateway is refused while the integrity check is "1", which matches what
    // gateway_present demands when enabling it.
    if (*gateway == "0.0.0.0") {
        auto integrity = read_token(basic_key("networkIntegralityCheck"));
        if (!integrity)
            return;
        if (*integrity == "1") {
            say("error: can not clear default gateway when Network Integrality Check is enabled");
            return;
        }
    }
    if (!host_address_ok(*gateway, kAddress))
        return;
    auto in_use = read_one(kMonitorIp);
    // With no address in use, the command ends without a message.
    if (!in_use || in_use->empty())
        return;
    // Same first three octets as the address in use, whatever the netmask.
    for (int i = 1; i <= 3; ++i) {
        if (octet(*gateway, i) != octet(*in_use, i)) {
            say("Gateway IP should be matching Management Network");
            return;
        }
    }
    write_and_save(basic_key("gatewayAddr"), *gateway);
}

void config_ip_dnsserver(std::string& cmd)
{
    auto primary = argument_or_usage(cmd, 4, "config ip dns-server");
    if (!primary)
        return;
    auto dhcp = read_one(basic_key("dhcpClientStatus"));
    if (!dhcp)
        return;
    // An enabled DHCP client refuses both servers before either is checked.
    if (*dhcp == "1") {
        say("error: DHCP_CLIENT_ENABLED");
        return;
    }
    if (!host_address_ok(*primary, kAddress))
        return;
    write_and_save(basic_key("priDnsAddr"), *primary);  // a failure still lets the secondary go
    auto secondary = shell::gettoken(cmd, 5);
    // An invalid secondary is refused after the primary is already saved.
    if (secondary && host_address_ok(*secondary, kAddress))
        write_and_save(basic_key("sndDnsAddr"), *secondary);
}

void config_dhcp_client(std::string& cmd)
{
    auto word = argument_or_usage(cmd, 4, "config ip dhcp-client");
    if (!word)
        return;
    // Covers every key read below, including those read by own_dhcp_server_allows_client.
    const ReadAhead ahead({basic_key("dhcpClientStatus"), basic_key("managementVlanID"),
                           "system:dhcpsSettings:dhcpsVlanId", "system:dhcpsSettings:dhcpServerStatus",
                           std::string(kMonitorIp)});
    auto current = read_one(basic_key("dhcpClientStatus"));
    if (!current || !own_dhcp_server_allows_client())
        return;
    auto code = parse_choice(*word, kEnableDisable, "enter a valid option");
    if (!code)
        return;
    if (*code == *current) {
        // The word is printed with "d" added, so "enable" reads "enabled".
        std::printf("dhcp client is already %sd.\n", word->c_str());
        return;
    }
    // The address before the change is kept for the comparison and for the fallback message.
    auto before = read_one(kMonitorIp);
    if (!before)
        return;
    if (before->empty()) {
        say("error: failed to get IP address");
        return;
    }
    write_and_save(basic_key("dhcpClientStatus"), *code);  // the report follows regardless
    // Disabling ends here, with no report.
    if (*code != "1")
        return;
    // Flushed so that the earlier output appears before the pause.
    std::fflush(stdout);
    ::sleep(5);  // the lease takes a moment
    auto after = read_one(kMonitorIp);
    if (!after)
        return;
    // A lease is reported only when the new address is non-empty and differs from the old one.
    // Getting the same address back counts as a failure.
    if (!after->empty() && *after != *before)
        std::printf("IP address allocated by network dhcp server: %s\n", after->c_str());
    else
        std::printf("Unable to get IP address from network dhcp server. Using static IP address %s\n",
                    before->c_str());
}

void config_network_integrality_check(std::string& cmd) { apply_setting(kIntegrityCheck, cmd); }

}  // namespace commands

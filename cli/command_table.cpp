// The menu and command tables. The two profile families are generated from
// their per-word rows so that each usage quirk is written once, beside its row.
#include "command_table.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <cstdio>
#include <functional>
#include <utility>

#include "../commands/handlers.h"
#include "tokens.h"

namespace shell {
namespace {
using namespace commands;

// One command outside the profile families: its full path, the function that runs it and its usage
// text, which is printed as it stands because build_test_list gives these rows form Whole.
struct Row {
    std::string_view name;
    Handler handler;
    std::string_view usage;
};

// Commands outside the two profile families, in table order.
constexpr Row kCommands[] = {
    {"inactivity-logout-timeout", config_timeout, "inactivity-logout-timeout [value]"},
    {"backup-configuration", backup_configuration, "backup-configuration host username password filename"},
    {"restore-configuration", restore_configuration, "restore-configuration host username password filename"},
    {"password", password, "Usage:password [password_string]"},
    {"restore-default-password", default_password, "Usage:restore-default-password [password_string]"},
    {"firmware-upgrade", firmware_upgrade, "Usage:firmware-upgrade [URL]"},
    {"firmware-upgrade-tftp", firmware_upgrade_tftp, "Usage:firmware-upgrade-tftp [ip-address filename]"},
    {"firmware-upgrade-ftp", firmware_upgrade_ftp, "Usage:firmware-upgrade-ftp [username password ip-address filename]"},
    {"restore-factory-default", restore_default, ""},
    {"rebootAP", rebootAP, ""},
    {"show configuration", show_configuration, "Usage:show configuration"},
    {"show system", show_system, "Usage:show system"},
    {"show time", show_time_info, ""},
    {"show interface eth statistics", show_eth_statistics, "Usage:show interface eth statistics"},
    {"cd", cd, ""},
    {"config remote ssh", config_sshd, "Usage:config remote ssh [enable|disable]"},
    {"config remote telnet", config_telnet, "Usage:config remote telnet [enable|disable]"},
    {"config snmp snmp-status", config_snmp, "Usage:config snmp snmp-status [enable|disable]"},
    {"config snmp trap-server", config_snmp_trapserver, "Usage:config snmp trapserver [ipaddress]"},
    {"config snmp trap-community", config_snmp_trapcommunity, "Usage:config snmp trap-community [community name]"},
    {"config snmp read-community", config_snmp_readcommunity, "Usage:config snmp read-community [community name]"},
    {"config snmp write-community", config_snmp_writecommunity, "Usage:config snmp write-community [community name]"},
    {"config snmp trap-port", config_snmp_trapport, "Usage:config snmp trap-port [1-65535]"},
    {"config radius authentication-server-primary", config_radius_auth_priradip, "Usage:config radius authentication-server-primary [ipaddress]"},
    {"config radius authentication-server-primary-port", config_radius_auth_priradport, "config radius authentication-server-primary-port [portno]"},
    {"config radius authentication-server-primary-sharedsecret", config_radius_auth_priradsharedsecret, "config radius authentication-server-primary-sharedsecret [string]"},
    {"config radius authentication-server-secondary", config_radius_auth_sndradip, "Usage:config radius authentication-server-secondary [ipaddress]"},
    {"config radius authentication-server-secondary-port", config_radius_auth_sndradport, "Usage:config radius authentication-server-secondary-port [portno]"},
    {"config radius authentication-server-secondary-sharedsecret", config_radius_auth_sndradsharedsecret, "Usage:config radius authentication-server-secondary-sharedsecret [string]"},
    {"config radius accounting-server-primary", config_radius_accn_priradip, "Usage:config radius accounting-server-primar [ipaddress] "},
    {"config radius accounting-server-primary-port", config_radius_accn_priradport, "Usage:config radius accounting-server-primary-port [portno]"},
    {"config radius accounting-server-primary-sharedsecret", config_radius_accn_priradsharedsecret, "Usage:config radius accounting-server-primary-sharedsecret [string]"},
    {"config radius accounting-server-secondary", config_radius_accn_sndradip, "Usage:config radius accounting-server-secondary [ipaddress]"},
    {"config radius accounting-server-secondary-port", config_radius_accn_sndradport, "Usage:config radius accounting-server-secondary-port [portno]"},
    {"config radius accounting-server-secondary-sharedsecret", config_radius_accn_sndradsharedsecret, "Usage:config radius accounting-server-secondary-sharedsecret [string]"},
    {"config radius reauthentication-time", config_radius_reauthtime, "Usage:config radius reauthentication-time [seconds]"},
    {"config radius update-global-key", config_radius_updateglobalkey, "Usage:config radius update-global-key [enable|disable]"},
    {"config radius update-global-key-interval", config_radius_updateglobalkeyinterval, "Usage:config radius update-global-key-interval [seconds]"},
    {"config time time-zone", config_timezone, "Usage:config time time-zone[name]"},
    {"config time ntp-server", config_ntpserver, "Usage:config time ntpserver[ntp url]"},
    {"config time ntp-client", config_ntp_client, "Usage:config time ntp-client[enable|disable]"},
    {"config time custom-ntp-server", config_custom_ntp_server, "Usage:config time custom-ntp-server[enable|disable]"},
    {"config time daylightsaving", config_daylightsaving, "Usage:config time daylightsaving[enable|disable]"},
    {"config dhcp ip-address", config_dhcp_ip, "Usage:config dhcp ip-address [startip endip]"},
    {"config dhcp status", config_dhcp, "Usage:config dhcp status [enable | disable]"},
    {"config dhcp subnet-mask", config_dhcp_netmask, "Usage:config dhcp subnet-mask [mask]"},
    {"config dhcp gateway", config_dhcp_gateway, "Usage:config dhcp gateway [ipaddress]"},
    {"config dhcp dns-server", config_dhcp_dns, "Usage:config dhcp dns-server [primaryaddr secondaryaddr]"},
    {"config dhcp wins-server", config_dhcp_wins, "Usage:config dhcp wins-server [primaryaddr secondaryaddr]"},
    {"config dhcp lease-time", config_dhcp_leasetime, "Usage:config dhcp lease-time [days hours minutes]"},
    {"config dhcp vlan-id", config_dhcp_vlanid, "Usage:config dhcp vlan-id [1-4094]"},
    {"show log", show_log, "Usage:show log"},
    {"config log syslog-status", config_syslog_status, "Usage:config log syslog-status [enable|disable]"},
    {"config log syslog-server-ip", config_syslog_ip, "Usage:config log syslog-server-ip [ipaddress]"},
    {"config log syslog-server-port", config_syslog_port, "Usage:config log syslog-server-port [portnumber]"},
    {"config apname", config_apname, "Usage:config apname[name]"},
    {"config http-redirect-url", config_hotspot_redirecturl, "Usage:config http-redirect-url [URL]"},
    {"config http-redirect", config_hotspot, "Usage:config http-redirect [enable|disable]"},
    {"config country", config_country, "Usage:config country[region value]"},
    {"config ip address", config_ip_address, "Usage:config ip address[ipvalue netmask]"},
    {"config ip default-gateway", config_ip_gateway, "Usage:config ip default-gateway[gatewayip]"},
    {"config ip dns-server", config_ip_dnsserver, "Usage:config ip dns-server [primaryaddr secondaryaddr ]"},
    {"config ip dhcp-client", config_dhcp_client, "Usage:config ip dhcp-client [enable|disable]"},
    {"config ip network-integrity-check", config_network_integrality_check, "Usage:config ip network-integrity-check [enable|disable]"},
    {"config spanning-tree", config_spantree, "Usage:config spanning-tree [enable/disable]"},
    {"config vlan untagged-vlan", config_vlan_untaggedvlan, "Usage:config vlan untagged-vlan [1-4094] "},
    {"config vlan untagged-vlan-status", config_vlan_untaggedvlan_status, "Usage:config vlan untagged-vlan-status [enable|disable]"},
    {"config vlan management-vlan", config_vlan_managementvlan, "Usage:config vlan management-vlan [1-4094] "},
    {"config ip snooping igmp-snooping", config_igmp_snooping, "Usage:config ip snooping igmp-snooping [enable|disable]"},
    {"show interface wlan 2.4GHz configuration", show_wlan, "Usage:show wlan"},
    {"show interface wlan 2.4GHz statistics", show_wlan_statistics, "Usage:show interface wlan2.4 statistics"},
    {"show interface wlan 2.4GHz stationlist", show_stationlist, "Usage:show interface wlan2.4 stationlist"},
    {"config interface wlan 2.4GHz mode", config_wlan_mode, "Usage:config interface wlan 2.4GHz mode [11b|11bg|11ng]"},
    {"config interface wlan 2.4GHz operation-mode", config_wlan_operation_mode, "Usage:config interface wlan 2.4GHz operation_mode [ap|client|p2p|p2p-ap|p2mp|p2mp-ap]"},
    {"config interface wlan 2.4GHz radio", config_wlan_radio, "Usage:config interface wlan 2.4GHz radio [enable|disable]"},
    {"config interface wlan 2.4GHz channel", config_wlan_channel, "Usage:config interface wlan 2.4GHz channel [channelnumber]"},
    {"config interface wlan 2.4GHz rate", config_wlan_rate, "Usage:config interface wlan 2.4GHz rate [value]"},
    {"config interface wlan 2.4GHz beacon-interval", config_wlan_beaconinterval, "Usage:config interface wlan 2.4GHz beaconinterval [100-1000]"},
    {"config interface wlan 2.4GHz 11dSupport", config_wlan_countryIE, "Usage:config interface wlan 2.4GHz 11dSupport [enable|disable]"},
    {"config interface wlan 2.4GHz rts-threshold", config_wlan_rtsthreshold, "Usage:config interface wlan 2.4GHz rtsthreshold [0-2347]"},
    {"config interface wlan 2.4GHz fragmentation-length", config_wlan_fraglength, "Usage:config interface wlan 2.4GHz fragmentation-length [256-2346]"},
    {"config interface wlan 2.4GHz dtim-interval", config_wlan_dtiminterval, "Usage:config interface wlan 2.4GHz dtim-interval [1-255]"},
    {"config interface wlan 2.4GHz preamble", config_wlan_preamble, "Usage:config interface wlan 2.4GHz preamble [auto|long]"},
    {"config interface wlan 2.4GHz power", config_wlan_power, "Usage:config interface wlan 2.4GHz power [full|half|quarter|eighth|minimum]"},
    {"config interface wlan 2.4GHz mcsrate", config_wlan_mcsrate, "Usage:config interface wlan 2.4GHz mcs-rate [index]"},
    {"config interface wlan 2.4GHz guardinterval", config_wlan_gaurdinterval, "Usage:config interface wlan 2.4GHz guardinterval [auto|short|long]"},
    {"config interface wlan 2.4GHz channelwidth", config_wlan_channelwidth, "Usage:config interface wlan 2.4GHz channelwidth [20|40|dynamic]"},
    {"config interface wlan 2.4GHz rifs-transmission", config_wlan_rifs, "Usage:config interface wlan 2.4GHz rifs-transmission [enable|disable]"},
    {"config interface wlan 2.4GHz aggregation-length", config_wlan_aggregation_length, "Usage:config interface wlan 2.4GHz aggregation-length [1024-65535]"},
    {"config interface wlan 2.4GHz ampdu", config_wlan_ampdu, "Usage:config interface wlan 2.4GHz ampdu [enable|disable]"},
    {"show interface wlan 2.4GHz trusted-stationlist", show_trusted_stationlist, ""},
    {"config interface wlan 2.4GHz macacl-database", config_wlan_macacl_database, "Usage:config interface wlan 2.4GHz macacl-database [disable|local|remote]"},
    {"config interface wlan 2.4GHz macacl-add", config_wlan_macacl_add, "Usage:config interface wlan 2.4GHz macacl-add [macaddress]"},
    {"config interface wlan 2.4GHz macacl-del", config_wlan_macacl_del, "Usage:config interface wlan 2.4GHz macacl-del [macaddress]"},
    {"show interface wlan 2.4GHz knownaplist", show_knownaplist, "Usage:show interface wlan2.4 knownaplist"},
    {"show interface wlan 2.4GHz unknownaplist", show_unknownaplist, "Usage:show interface wlan2.4 unknownaplist"},
    {"config interface wlan 2.4GHz rogue-ap-detection", config_wlan_rogueap, "Usage:config interface wlan 2.4GHz rogue-ap-detection [enable|disable]"},
    {"config interface wlan 2.4GHz rogue-ap-detection-policy", config_wlan_rogueApPolicy, "Usage:config interface wlan 2.4GHz rogue-ap-detection-policy [mild|moderate|aggressive]"},
    {"config interface wlan 2.4GHz knownap-add", config_wlan_knownap_add, "Usage:config interface wlan 2.4GHz knownap-add [macaddress]"},
    {"config interface wlan 2.4GHz knownap-del", config_wlan_knownap_del, "Usage:config interface wlan 2.4GHz knownap-del [macaddress]"},
    {"config interface wlan 2.4GHz client-isolation", config_wlan_clientseparation, "Usage:config interface wlan 2.4GHz client-isolation [disable|enable]"},
    {"config interface wlan 2.4GHz client-isolation-2", config_wlan_clientseparation, "Usage:config interface wlan 2.4GHz client-isolation [disable|unicast|multicast|enable]"},
    {"config interface wlan 2.4GHz max-wireless-clients", config_wlan_maxwirelessclients, "Usage:config interface wlan 2.4GHz max-wireless-clients [value]"},
    {"config interface wlan 2.4GHz antenna", config_wlan_antenna, "Usage:config interface wlan 2.4GHz antenna [internal|external]"},
    {"show interface wlan 2.4GHz sitesurveyAplist", show_sitesurvey, "Usage:show interface wlan2.4 sitesurveytAplist"},
    {"config interface wlan 2.4GHz station-profile 1 macclone", config_macclone_status, "Usage:config interface wlan 2.4GHz station-profile 1 macclone [enable|disable]"},
    {"config interface wlan 2.4GHz station-profile 1 maccloneaddress", config_sta_macclone_address, "Usage:config interface wlan 2.4GHz station-profile 1 maccloneaddress [macaddress]"},
    {"config interface wlan 2.4GHz station-profile 1 key1", config_wlan_security_key1, "Usage:config interface wlan 2.4GHz station-profile 1 key1 [keystring]"},
    {"config interface wlan 2.4GHz station-profile 1 key2", config_wlan_security_key2, "Usage:config interface wlan 2.4GHz station-profile 1 key2 [keystring]"},
    {"config interface wlan 2.4GHz station-profile 1 key3", config_wlan_security_key3, "Usage:config interface wlan 2.4GHz station-profile 1 key3 [keystring]"},
    {"config interface wlan 2.4GHz station-profile 1 key4", config_wlan_security_key4, "Usage:config interface wlan 2.4GHz station-profile 1 key4 [keystring]"},
    {"config interface wlan 2.4GHz station-profile 1 wep-pass-phrase", config_wlan_security_weppassphrase, "Usage:config interface wlan 2.4GHz station-profile 1 wep-pass-phrase[passstring]"},
    {"config interface wlan 2.4GHz station-profile 1 wepkeytype", config_wlan_security_wepkeytype, "Usage:config interface wlan 2.4GHz station-profile 1 wepkeytype [hex64|hex128|hex152]"},
    {"config interface wlan 2.4GHz station-profile 1 presharedkey", config_wlan_security_presharedkey, "Usage:config interface wlan 2.4GHz station-profile 1 presharedkey[string]"},
    {"config interface wlan 2.4GHz station-profile 1 keyno", config_wlan_security_keyno, "Usage:config interface wlan 2.4GHz station-profile 1 keyno [1/2/3/4]"},
    {"config interface wlan 2.4GHz station-profile 1 ssid", config_wlan_security_ssid, "Usage:config interface wlan 2.4GHz station-profile 1 ssid [string]"},
    {"config interface wlan 2.4GHz station-profile 1 authentication", config_wlan_security_authentication, "Usage:config interface wlan 2.4GHz station-profile 1  authentication [open | wep | wpapsk | wpa2psk]"},
    {"config interface wlan 2.4GHz station-profile 1 encryption", config_wlan_security_encryption, "Usage:config interface wlan 2.4GHz station-profile 1 encryption [type]"},
};

// The WMM commands, which follow the security-profile family.
constexpr Row kWmm[] = {
    {"show interface wlan 2.4GHz wmm ap", show_wlan_wmm_ap, "Usage:show wlan2.4 wmm ap"},
    {"show interface wlan 2.4GHz wmm station", show_wlan_wmm_station, "Usage:show wlan2.4 wmm station"},
    {"config interface wlan 2.4GHz wmm powersave", config_wlan_uapsd, "Usage:config interface wlan 2.4GHz wmm powersave [enable|disable]"},
    {"config interface wlan 2.4GHz wmm support", config_wlan_wmm, "Usage:config interface wlan 2.4GHz wmm support [enable|disable]"},
    {"config interface wlan 2.4GHz wmm ap-data3-voice", config_wlan_wmm_ap_voice, "Usage:config interface wlan 2.4GHz wmm ap-data3-voice [<aifs> <cw-min> <cw-max> <max-burst>"},
    {"config interface wlan 2.4GHz wmm ap-data2-video", config_wlan_wmm_ap_video, "Usage:config interface wlan 2.4GHz wmm ap-data2-video [<aifs> <cw-min> <cw-max> <max-burst>"},
    {"config interface wlan 2.4GHz wmm ap-data0-best-effort", config_wlan_wmm_ap_best, "Usage:config interface wlan 2.4GHz wmm ap-data0-best-effort [<aifs> <cw-min> <cw-max> <max-burst>"},
    {"config interface wlan 2.4GHz wmm ap-data1-background", config_wlan_wmm_ap_background, "Usage:config interface wlan 2.4GHz wmm ap-data1-background [<aifs> <cw-min> <cw-max> <max-burst>"},
    {"config interface wlan 2.4GHz wmm station-data3-voice", config_wlan_wmm_station_voice, "Usage:config interface wlan 2.4GHz wmm station-data3-voice [<aifs> <cw-min> <cw-max> <tx-op-limit>"},
    {"config interface wlan 2.4GHz wmm station-data2-video", config_wlan_wmm_station_video, "Usage:config interface wlan 2.4GHz wmm station-data2-video [<aifs> <cw-min> <cw-max> <tx-op-limit>"},
    {"config interface wlan 2.4GHz wmm station-data0-best-effort", config_wlan_wmm_station_best, "Usage:config interface wlan 2.4GHz wmm station-data0-best-effort [<aifs> <cw-min> <cw-max> <tx-op-limit>"},
    {"config interface wlan 2.4GHz wmm station-data1-background", config_wlan_wmm_station_background, "Usage:config interface wlan 2.4GHz wmm station-data1-background [<aifs> <cw-min> <cw-max> <tx-op-limit>"},
};

// One word of a profile family; build_test_list turns it into one command per profile, named
// prefix, profile digit, a space and the word.
struct FamilyRow {
    // The word as typed after the profile number, and also what security_usage matches its
    // exceptions on.
    std::string_view word;
    // Shared by this word in every profile, which lets carries_secret treat all profiles of a word
    // alike.
    Handler handler;
    // Chooses how family_usage joins "Usage:", the full command name and the synopsis.
    UsageForm form;
    // Only the argument part, for example "[string]"; the command name in front of it comes from
    // the generated name.
    std::string_view synopsis;
};

// Both prefixes end in a space, since add_family appends the profile digit straight after them.
constexpr std::string_view kSecurityPrefix = "config interface wlan 2.4GHz security-profile ";
constexpr std::string_view kBridgePrefix = "config interface wlan 2.4GHz wireless-bridge security-profile ";

// Twenty words, made for each of the eight security profiles; profile 1 skips the last one, so the
// family yields 19 + 7 × 20 = 159 commands.
constexpr FamilyRow kSecurityFamily[] = {
    {"wepkeytype", config_wlan_security_wepkeytype, UsageForm::Synopsis, "[hex64|hex128|hex152]"},
    {"status", config_wlan_security_status, UsageForm::Synopsis, "[enable|disable]"},
    {"key1", config_wlan_security_key1, UsageForm::Synopsis, "[keystring]"},
    {"key2", config_wlan_security_key2, UsageForm::Synopsis, "[keystring]"},
    {"key3", config_wlan_security_key3, UsageForm::Synopsis, "[keystring]"},
    {"key4", config_wlan_security_key4, UsageForm::Synopsis, "[keystring]"},
    {"wep-pass-phrase", config_wlan_security_weppassphrase, UsageForm::Glued, "[passstring]"},
    {"presharedkey", config_wlan_security_presharedkey, UsageForm::Glued, "[string]"},
    {"keyno", config_wlan_security_keyno, UsageForm::Synopsis, "[1/2/3/4]"},
    {"hide-network-name", config_wlan_security_broadcast_ssid, UsageForm::Synopsis, "[enable|disable]"},
    {"ssid", config_wlan_security_ssid, UsageForm::Synopsis, "[string]"},
    {"vlan-id", config_wlan_security_vlanid, UsageForm::Synopsis, "[1-4094]"},
    {"dynamic-vlan", config_wlan_security_vlan_type, UsageForm::Synopsis, "[ disable | optional | required ]"},
    {"vlan-access-control", config_wlan_security_vlan_access_control, UsageForm::Synopsis, "[value]"},
    {"vlan-access-control-policy", config_wlan_security_vlan_access_control_policy, UsageForm::Synopsis, "[value]"},
    {"name", config_wlan_security_name, UsageForm::Synopsis, "[string]"},
    {"authentication", config_wlan_security_authentication, UsageForm::Synopsis,
     "[open | wep | wpa | 802dot1x | wpa2 | wpaORwpa2 | wpapsk | wpa2psk | wpapskORwpa2psk ]"},
    {"encryption", config_wlan_security_encryption, UsageForm::Synopsis, "[type]"},
    {"security-separation", config_wlan_security_separation, UsageForm::Synopsis, "[disable|enable]"},
    {"security-separation-2", config_wlan_security_separation, UsageForm::DropLast2, "[disable|unicast|multicast|enable]"},
};

// Nine words for each of the four wireless-bridge profiles, 36 commands; these rows carry profile
// 0 and so never pass through security_usage.
constexpr FamilyRow kBridgeFamily[] = {
    {"wepkey", config_wlan_repeater_security_wepkey, UsageForm::Synopsis, "[keystring]"},
    {"wepkeytype", config_wlan_repeater_security_wepkeytype, UsageForm::Synopsis, "[keytype]"},
    {"wep-pass-phrase", config_wlan_repeater_security_weppassphrase, UsageForm::Synopsis, "[string]"},
    {"presharedkey", config_wlan_repeater_security_presharedkey, UsageForm::Synopsis, "[keystring]"},
    {"name", config_wlan_repeater_security_name, UsageForm::Synopsis, "[string]"},
    {"status", config_wlan_repeater_security_status, UsageForm::Synopsis, "[enable|disable]"},
    {"authentication", config_wlan_repeater_security_authentication, UsageForm::Synopsis, "[open|wpapsk|wpa2psk]"},
    {"encryption", config_wlan_repeater_security_encryption, UsageForm::Synopsis, "[type]"},
    {"remote-mac", config_wlan_repeater_security_mac, UsageForm::Synopsis, "[mac-address]"},
};

// Builds a usage line from a form, the full command name and the synopsis. For the name "config
// interface wlan 2.4GHz security-profile 3 ssid" and "[string]", Synopsis gives "Usage:config
// interface wlan 2.4GHz security-profile 3 ssid [string]", Glued leaves out the space before the
// bracket, and Whole returns the synopsis alone with no "Usage:" added.
std::string family_usage(UsageForm form, std::string_view name, std::string_view synopsis)
{
    std::string usage = "Usage:";
    switch (form) {
    case UsageForm::Whole:
        return std::string(synopsis);
    case UsageForm::Synopsis:
        usage += name;
        usage += ' ';
        break;
    case UsageForm::Glued:
        usage += name;
        break;
    // Drops the name's last two characters, so "...security-profile 3 security-separation-2"
    // prints as "...security-profile 3 security-separation [disable|unicast|multicast|enable]";
    // the "-2" only keeps the two names distinct in the table.
    case UsageForm::DropLast2:
        usage += name.substr(0, name.size() - 2);
        usage += ' ';
        break;
    }
    usage += synopsis;
    return usage;
}

// The rows of security profile n whose usage departs from the family pattern.
std::string security_usage(const CmdElements& c)
{
    // word is the bare family word and profile the profile number, both stored by add_family; the
    // tests below pick out single rows by that pair.
    const std::string_view word = c.word;
    const int n = c.profile;
    // Each early return is the whole text of one row whose spacing or choices depart from its
    // family, such as the two spaces before key4 in profile 2 and before authentication in profile
    // 1.
    if (word == "key4" && n == 2)
        return "Usage:config interface wlan 2.4GHz security-profile 2  key4 [keystring]";
    if (word == "authentication" && n == 1)
        return "Usage:config interface wlan 2.4GHz security-profile 1  authentication [open | wep | wpa | "
               "802dot1x | wpa2 | wpaORwpa2 | wpapsk | wpa2psk | wpapskORwpa2psk]";
    // Profile 1's separation lists its choices as [enable|disable], the reverse of the family's
    // [disable|enable].
    if (word == "security-separation" && n == 1)
        return "Usage:" + c.name + " [enable|disable]";
    // Every other security row follows its family pattern; for profile 5 ssid this gives
    // "Usage:config interface wlan 2.4GHz security-profile 5 ssid [string]".
    std::string usage = family_usage(c.form, c.name, c.text);
    // Only profile 4's dynamic-vlan usage ends in a trailing space.
    if (word == "dynamic-vlan" && n == 4)
        usage += ' ';
    return usage;
}

// The command table in a fixed order: the plain rows, security profiles 1 to 8, the WMM rows, then
// bridge profiles 1 to 4. find_command returns the earliest row of a name, so if a name occurred
// twice the earlier row would win.
std::vector<CmdElements> build_test_list()
{
    std::vector<CmdElements> list;
    // Exactly the number of rows pushed below: 118 plain + 159 security + 12 WMM + 36 bridge =
    // 325.
    list.reserve(325);
    // Plain rows take form Whole, so their usage string is printed exactly as written, whether or
    // not it begins with "Usage:".
    for (const Row& r : kCommands)
        list.push_back({std::string(r.name), r.handler, UsageForm::Whole, r.usage});
    // Appends one generated row; only security rows store their profile number, which is what
    // routes CmdElements::usage through security_usage, while bridge rows keep 0.
    auto add_family = [&](std::string_view prefix, int n, const FamilyRow& row, bool security) {
        std::string name;
        // Exact length of the name: prefix, one digit, one space and the word.
        name.reserve(prefix.size() + 2 + row.word.size());
        name += prefix;
        // A single digit is enough because profiles run 1 to 8 and 1 to 4.
        name += char('0' + n);
        name += ' ';
        name += row.word;
        // The fields go in as name, handler, form, text, word and profile; word keeps the bare
        // family word for security_usage's exceptions.
        list.push_back({std::move(name), row.handler, row.form, row.synopsis, row.word,
                        std::uint8_t(security ? n : 0)});
    };
    for (int n = 1; n <= 8; ++n) {
        for (const FamilyRow& row : kSecurityFamily) {
            // So profile 1 yields 19 rows and profiles 2 to 8 yield 20 each.
            if (n == 1 && row.word == "security-separation-2")
                continue;  // profile 1 has no second separation command
            add_family(kSecurityPrefix, n, row, true);
        }
    }
    for (const Row& r : kWmm)
        list.push_back({std::string(r.name), r.handler, UsageForm::Whole, r.usage});
    for (int n = 1; n <= 4; ++n)
        for (const FamilyRow& row : kBridgeFamily)
            add_family(kBridgePrefix, n, row, false);
    return list;
}

// The handlers whose arguments are secrets; every command they serve, in
// every profile, is kept out of the history.
constexpr Handler kSecretHandlers[] = {
    password,
    default_password,
    backup_configuration,
    restore_configuration,
    firmware_upgrade_ftp,
    config_snmp_readcommunity,
    config_snmp_writecommunity,
    config_snmp_trapcommunity,
    config_radius_auth_priradsharedsecret,
    config_radius_auth_sndradsharedsecret,
    config_radius_accn_priradsharedsecret,
    config_radius_accn_sndradsharedsecret,
    config_wlan_security_key1,
    config_wlan_security_key2,
    config_wlan_security_key3,
    config_wlan_security_key4,
    config_wlan_security_weppassphrase,
    config_wlan_security_presharedkey,
    config_wlan_repeater_security_wepkey,
    config_wlan_repeater_security_weppassphrase,
    config_wlan_repeater_security_presharedkey,
};

// One menu a user can enter; build_list turns each into three List entries.
struct Menu {
    // The command path that opens the menu, matched exactly against other menus' parent fields.
    std::string_view path;
    // The prompt tail shown while in this menu, e.g. "(conf-ip)#"; build_list also gives it to the
    // end entries of the menus beneath it.
    std::string_view suffix;
    std::string_view parent;  // the menu " end" returns to ("" for the top menu)
};

// kWlan and kBridge serve both as menu paths and as parents below, so a parent compares equal to
// its menu's path.
constexpr std::string_view kWlan = "config interface wlan 2.4GHz";
constexpr std::string_view kBridge = "config interface wlan 2.4GHz wireless-bridge";

// Twenty-five menus: eleven written out, the eight security profiles, WMM and the bridge menu
// under the 2.4GHz menu, and four bridge profiles under the bridge menu.
std::vector<Menu> menus()
{
    // Static so that the string_views stored in each Menu stay valid after this function returns;
    // a local array would leave them dangling.
    static const std::string sec[8] = {
        "config interface wlan 2.4GHz security-profile 1", "config interface wlan 2.4GHz security-profile 2",
        "config interface wlan 2.4GHz security-profile 3", "config interface wlan 2.4GHz security-profile 4",
        "config interface wlan 2.4GHz security-profile 5", "config interface wlan 2.4GHz security-profile 6",
        "config interface wlan 2.4GHz security-profile 7", "config interface wlan 2.4GHz security-profile 8"};
    static const std::string sec_suffix[8] = {
        "(conf-if-wlan2.4-security1)#", "(conf-if-wlan2.4-security2)#", "(conf-if-wlan2.4-security3)#",
        "(conf-if-wlan2.4-security4)#", "(conf-if-wlan2.4-security5)#", "(conf-if-wlan2.4-security6)#",
        "(conf-if-wlan2.4-security7)#", "(conf-if-wlan2.4-security8)#"};
    static const std::string br[4] = {
        "config interface wlan 2.4GHz wireless-bridge security-profile 1",
        "config interface wlan 2.4GHz wireless-bridge security-profile 2",
        "config interface wlan 2.4GHz wireless-bridge security-profile 3",
        "config interface wlan 2.4GHz wireless-bridge security-profile 4"};
    static const std::string br_suffix[4] = {
        "(conf-if-wlan2.4-br-security1)#", "(conf-if-wlan2.4-br-security2)#",
        "(conf-if-wlan2.4-br-security3)#", "(conf-if-wlan2.4-br-security4)#"};

    // "config" opens the tree with parent "", so its end returns to the top; every other menu
    // written here names its parent by path.
    std::vector<Menu> m = {
        {"config", "(conf)#", ""},
        {"config ip", "(conf-ip)#", "config"},
        {"config vlan", "(conf-vlan)#", "config"},
        {"config dhcp", "(conf-dhcp)#", "config"},
        {"config radius", "(conf-radius)#", "config"},
        {"config snmp", "(conf-snmp)#", "config"},
        {"config log", "(conf-log)#", "config"},
        {"config time", "(conf-time)#", "config"},
        {"config remote", "(conf-rem)#", "config"},
        {kWlan, "(conf-if-wlan2.4)#", "config"},
        {"config interface wlan 2.4GHz station-profile 1", "(conf-if-wlan2.4-sta1)#", kWlan},
    };
    // Profile i + 1 gets path sec[i] and suffix sec_suffix[i], with the 2.4GHz menu as parent.
    for (int i = 0; i < 8; ++i)
        m.push_back({sec[i], sec_suffix[i], kWlan});
    m.push_back({"config interface wlan 2.4GHz wmm", "(conf-if-wlan2.4-wmm)#", kWlan});
    // The bridge menu hangs under the 2.4GHz menu and is the parent of the four bridge profile
    // menus.
    m.push_back({kBridge, "(conf-if-wlan2.4-br)#", kWlan});
    for (int i = 0; i < 4; ++i)
        m.push_back({br[i], br_suffix[i], kBridge});
    return m;
}

// Turns a menu path into its directory by replacing every space with '/': "config interface wlan
// 2.4GHz" becomes "config/interface/wlan/2.4GHz", and the empty parent of the top menu stays
// empty.
std::string directory_of(std::string_view menupath)
{
    std::string dir(menupath);
    for (char& c : dir)
        if (c == ' ')
            c = '/';
    return dir;
}

// For each menu three entries: its path, which enters it; the path plus the again word, which
// stays in it; and the path plus the end word, which leads to the parent's directory, path and
// prompt suffix.
std::vector<ListElements> build_list()
{
    const std::vector<Menu> all = menus();
    std::vector<ListElements> list;
    // Three entries per menu, 75 for the 25 menus, so the vector never grows.
    list.reserve(all.size() * 3);
    for (const Menu& m : all) {
        const std::string path(m.path);
        // Starts as the top suffix because "config" has parent "", which no Menu carries; every
        // other parent is found by scanning all menus for a matching path.
        std::string parent_suffix(kTopSuffix);
        for (const Menu& p : all)
            if (p.path == m.parent)
                parent_suffix = std::string(p.suffix);
        // The menu's own path enters it, with the directory made from its spaces, the path itself
        // and its prompt suffix.
        list.push_back({path, directory_of(path), path, std::string(m.suffix)});
        // The again word leads to the same directory, path and prompt as the menu itself.
        list.push_back({path + " " + std::string(kAgainWord), directory_of(path), path, std::string(m.suffix)});
        // For "config ip" this entry leads to directory "config", path "config" and "(conf)#"; for
        // "config" itself it leads to "", "" and kTopSuffix.
        list.push_back({path + " " + std::string(kEndWord), directory_of(m.parent), std::string(m.parent), parent_suffix});
    }
    return list;
}

}  // namespace

namespace {

// Words looked up by exact path through find_special; only the usage entries carry text.
constexpr SpecialWord kSpecialWords[] = {
    {"exit", WordKind::exit, "", true},
    {kAgainWord, WordKind::stay, "", false},
    {"show", WordKind::usage, "\tconfiguration interface system\n", true},
    {"help", WordKind::help, "", true},
    {"?", WordKind::help, "", false},
    {"config interface wlan", WordKind::usage, "usage: config interface wlan  [2.4GHz]\n", false},
    {"config interface wlan 0 security-profile", WordKind::usage,
     " usage: config interface wlan 0 security-profile [1-8]\n", false},
    {"config interface wlan 1 security-profile", WordKind::usage,
     " usage: config interface wlan 1 security-profile [1-8]\n", false},
};

}  // namespace

// A span over the static array, valid for the life of the process.
std::span<const SpecialWord> special_words()
{
    return kSpecialWords;
}

// Linear scan of the eight entries: the first whose path equals path exactly, or nullptr, so a
// prefix or a longer line never matches.
const SpecialWord* find_special(std::string_view path)
{
    for (const SpecialWord& w : special_words())
        if (w.path == path)
            return &w;
    return nullptr;
}

// The tables live as long as the shell and are never torn down: freeing
// some thousand strings at every exit would cost more than building them.
const std::vector<ListElements>& List()
{
    // Built on the first call; the language makes this local static initialise once even if first
    // calls race.
    static const auto* list = new std::vector<ListElements>(build_list());
    return *list;
}

// The same build-once pattern for the command table; find_command's index points into this vector.
const std::vector<CmdElements>& TestList()
{
    static const auto* list = new std::vector<CmdElements>(build_test_list());
    return *list;
}

// Linear search of the 75 List entries for the one whose command equals path exactly, returning
// its index into List() or nullopt.
std::optional<std::size_t> search_directory(std::string_view path)
{
    const auto& list = List();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].command == path)
            return i;
    return std::nullopt;
}

const CmdElements* find_command(std::string_view name)
{
    // Every word-prefix of a line is looked up: the table by the hash of
    // each name, built once (whole names compare slowly: most share a long
    // head), the first row of a name first.
    using Entry = std::pair<std::size_t, const CmdElements*>;
    // Built on first use; it holds pointers into TestList's vector, which is never changed or
    // freed, so they stay valid for the life of the process.
    static const auto* by_hash = [] {
        auto* v = new std::vector<Entry>();
        // One entry per table row, 325 in all.
        v->reserve(TestList().size());
        for (const CmdElements& c : TestList())
            v->emplace_back(std::hash<std::string_view>{}(c.name), &c);
        // Pairs sort by hash, then by pointer, and all pointers lie in the one vector, so rows of
        // equal hash stay in table order.
        std::sort(v->begin(), v->end());
        return v;
    }();
    const std::size_t h = std::hash<std::string_view>{}(name);
    // lower_bound with a null pointer lands on the first entry of hash h; the loop walks every
    // entry of that hash comparing whole names, so two names sharing a hash still resolve
    // correctly, and an unknown name gives nullptr.
    for (auto it = std::lower_bound(by_hash->begin(), by_hash->end(), Entry{h, nullptr});
         it != by_hash->end() && it->first == h; ++it)
        if (it->second->name == name)
            return it->second;
    return nullptr;
}

// profile is nonzero only for security-family rows; plain and WMM rows have form Whole and return
// their stored text, and bridge rows go straight to family_usage.
std::string CmdElements::usage() const
{
    return profile ? security_usage(*this) : family_usage(form, name, text);
}

// Matches by handler pointer, so one entry covers every row sharing it: config_wlan_security_key1
// covers "station-profile 1 key1" and key1 in all eight security profiles.
bool carries_secret(const CmdElements& c)
{
    return std::find(std::begin(kSecretHandlers), std::end(kSecretHandlers), c.handler) != std::end(kSecretHandlers);
}

// Finds the command a line names from menu menupath by joining its tokens one at a time onto the
// path and returning the first, shortest prefix that is in the table. In menu "config interface
// wlan 2.4GHz" the line "channel 6" is first tried as "config interface wlan 2.4GHz channel",
// which is found, so "6" is never looked at. From the top menu, where menupath is empty, no
// leading space is added.
const CmdElements* line_command(std::string_view menupath, std::string_view line)
{
    std::string path(menupath);
    const int n = getnumberoftokens(line);
    for (int k = 1; k <= n; ++k) {
        if (!path.empty())
            path += ' ';
        // Tokens are counted from 1, matching getnumberoftokens, so k stays within the line's
        // token count.
        path += *gettoken(line, k);
        if (const CmdElements* c = find_command(path))
            return c;
    }
    return nullptr;
}

// Prints the usage of the exact command name between \n\r pairs and returns 0; returns 1, printing
// nothing, when no row has that name. Rows with empty usage print only the blank lines.
int help(std::string_view name)
{
    const CmdElements* c = find_command(name);
    if (!c)
        return 1;
    // The text comes from CmdElements::usage, so security rows show their profile-specific forms.
    std::printf("\n\r%s\n\r\n", c->usage().c_str());
    return 0;
}

// The handler of the "cd" row: it takes its argument and does nothing with it.
void cd(std::string&) {}

}  // namespace shell

// Placeholders for handlers whose command family has not landed yet. They are
// weak: a real definition anywhere in the shell replaces one at link time, and
// its line here is then removed.
#include <cstdio>

#include "handlers.h"

namespace commands {
namespace {

// Shared body of every placeholder handler below. It takes the command line by const reference
// because it only prints it, and it sits in the unnamed namespace, so other files cannot call it
// by name.
[[gnu::weak]] void not_available(const std::string& cmd)
{
    // The command goes in as a %s argument, not as the format, so a '%' in the operator's text
    // prints as itself. For a command "show log" the line reads "show log: command not available
    // yet", on standard output.
    std::printf("%s: command not available yet\n", cmd.c_str());
}

}  // namespace

// Each placeholder has the same shape as the real handlers, a mutable command string, and only
// passes it on to not_available. None of them reads or writes the store, so running one changes no
// setting.
[[gnu::weak]] void backup_configuration(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_custom_ntp_server(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_daylightsaving(std::string& cmd) { not_available(cmd); }
// DHCP server placeholders. The key-to-word table in keywords.cpp already gives the DHCP server
// keys their words (start and end address, subnet mask, gateway, DNS, WINS, lease time, status,
// VLAN), so listings can name those settings before these commands exist.
[[gnu::weak]] void config_dhcp(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_dhcp_dns(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_dhcp_gateway(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_dhcp_ip(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_dhcp_leasetime(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_dhcp_netmask(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_dhcp_vlanid(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_dhcp_wins(std::string& cmd) { not_available(cmd); }
// config_hotspot and its redirect-URL companion. The key-to-word table already gives the
// system:httpRedirectSettings keys the words "http-redirect" and "http-redirect-url".
[[gnu::weak]] void config_hotspot(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_hotspot_redirecturl(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_igmp_snooping(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_macclone_status(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_ntp_client(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_ntpserver(std::string& cmd) { not_available(cmd); }
// Six RADIUS placeholders per server role. They line up with the six authinfo and six accntinfo
// keys that the key-to-word table names.
[[gnu::weak]] void config_radius_accn_priradip(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_radius_accn_priradport(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_radius_accn_priradsharedsecret(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_radius_accn_sndradip(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_radius_accn_sndradport(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_radius_accn_sndradsharedsecret(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_radius_auth_priradip(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_radius_auth_priradport(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_radius_auth_priradsharedsecret(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_radius_auth_sndradip(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_radius_auth_sndradport(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_radius_auth_sndradsharedsecret(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_radius_reauthtime(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_radius_updateglobalkey(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_radius_updateglobalkeyinterval(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_snmp(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_snmp_readcommunity(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_snmp_trapcommunity(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_snmp_trapport(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_snmp_trapserver(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_snmp_writecommunity(std::string& cmd) { not_available(cmd); }
// Each placeholder is a separate weak symbol. Giving one of them, say config_telnet, a real
// definition replaces only that function and leaves its neighbours as placeholders.
[[gnu::weak]] void config_spantree(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_sshd(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_sta_macclone_address(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_syslog_ip(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_syslog_port(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_syslog_status(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_telnet(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_timezone(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_vlan_managementvlan(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_vlan_untaggedvlan(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_vlan_untaggedvlan_status(std::string& cmd) { not_available(cmd); }
// The config_wlan_* placeholders cover radio settings whose keys sit under
// system:wlanSettings:wlanSettingTable:wlan0 in the key-to-word table, such as aggregation-length,
// beacon-interval and rts-threshold.
[[gnu::weak]] void config_wlan_aggregation_length(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_wlan_ampdu(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_wlan_beaconinterval(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_wlan_clientseparation(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_wlan_dtiminterval(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_wlan_fraglength(std::string& cmd) { not_available(cmd); }
// A real handler replaces this one only if its name matches letter for letter, so it must be
// spelled config_wlan_gaurdinterval as it stands here.
[[gnu::weak]] void config_wlan_gaurdinterval(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_wlan_knownap_add(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_wlan_knownap_del(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_wlan_macacl_add(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_wlan_macacl_database(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_wlan_macacl_del(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_wlan_maxwirelessclients(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_wlan_power(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_wlan_preamble(std::string& cmd) { not_available(cmd); }
// Nine repeater security placeholders. Like the rest, each prints back the whole typed line with
// the notice, whatever arguments follow.
[[gnu::weak]] void config_wlan_repeater_security_authentication(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_wlan_repeater_security_encryption(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_wlan_repeater_security_mac(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_wlan_repeater_security_name(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_wlan_repeater_security_presharedkey(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_wlan_repeater_security_status(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_wlan_repeater_security_wepkey(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_wlan_repeater_security_wepkeytype(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_wlan_repeater_security_weppassphrase(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_wlan_rifs(std::string& cmd) { not_available(cmd); }
// The mixed case in config_wlan_rogueApPolicy is part of the symbol. Replacement at link time
// needs the exact same name.
[[gnu::weak]] void config_wlan_rogueApPolicy(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_wlan_rogueap(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_wlan_rtsthreshold(std::string& cmd) { not_available(cmd); }
// Security placeholders. key1 to key4 are four separate handlers, not one handler that takes a key
// number.
[[gnu::weak]] void config_wlan_security_authentication(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_wlan_security_broadcast_ssid(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_wlan_security_encryption(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_wlan_security_key1(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_wlan_security_key2(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_wlan_security_key3(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_wlan_security_key4(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_wlan_security_keyno(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_wlan_security_name(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_wlan_security_presharedkey(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_wlan_security_separation(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_wlan_security_ssid(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_wlan_security_status(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_wlan_security_vlan_access_control(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_wlan_security_vlan_access_control_policy(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_wlan_security_vlan_type(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_wlan_security_vlanid(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_wlan_security_wepkeytype(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_wlan_security_weppassphrase(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_wlan_uapsd(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_wlan_wmm(std::string& cmd) { not_available(cmd); }
// wmm.cpp defines all eight of these access-category handlers without the weak attribute. When
// both files are linked, those definitions win and set_category runs instead of the notice.
[[gnu::weak]] void config_wlan_wmm_ap_background(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_wlan_wmm_ap_best(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_wlan_wmm_ap_video(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_wlan_wmm_ap_voice(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_wlan_wmm_station_background(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_wlan_wmm_station_best(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_wlan_wmm_station_video(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void config_wlan_wmm_station_voice(std::string& cmd) { not_available(cmd); }
// Maintenance placeholders: passwords, firmware upgrade over FTP or TFTP, reboot, backup and
// restore. Each only prints the notice, so none of them acts on the device.
[[gnu::weak]] void default_password(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void firmware_upgrade(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void firmware_upgrade_ftp(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void firmware_upgrade_tftp(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void password(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void rebootAP(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void restore_configuration(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void restore_default(std::string& cmd) { not_available(cmd); }
// config_show.cpp defines show_configuration as a strong symbol, so linking it replaces this
// placeholder with the full sectioned listing.
[[gnu::weak]] void show_configuration(std::string& cmd) { not_available(cmd); }
// These show placeholders write only the notice to standard output and never open a listing. A ">
// file" or "| command" the operator adds is printed back as part of the command text and otherwise
// ignored.
[[gnu::weak]] void show_eth_statistics(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void show_knownaplist(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void show_log(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void show_sitesurvey(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void show_stationlist(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void show_system(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void show_time_info(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void show_trusted_stationlist(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void show_unknownaplist(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void show_wlan(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void show_wlan_statistics(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void show_wlan_wmm_ap(std::string& cmd) { not_available(cmd); }
[[gnu::weak]] void show_wlan_wmm_station(std::string& cmd) { not_available(cmd); }

}  // namespace commands

// Display functions and the key-to-word table, until their family lands.
#include "show/displays.h"

namespace commands {

// Unlike the handlers above, these display placeholders print nothing, not even the notice. Both
// parameters are unnamed because nothing reads them.
[[gnu::weak]] void show_system_info(const std::string&, std::FILE*) {}
[[gnu::weak]] void show_radius(const std::string&, std::FILE*) {}
[[gnu::weak]] void show_wlan_info(const std::string&, std::FILE*) {}
[[gnu::weak]] void show_vlan(const std::string&, std::FILE*) {}
[[gnu::weak]] void show_dhcp(const std::string&, std::FILE*) {}
[[gnu::weak]] void show_snmp(const std::string&, std::FILE*) {}
// An empty span, so a caller walking it sees zero slots and finds no word for any key.
[[gnu::weak]] std::span<const DatabaseEntry> databaseList() { return {}; }
// Returns nothing for every key, which a caller cannot tell apart from a key without a slot or a
// label without a blank. keywords.cpp defines display_word with this same signature and without
// weak, so its table lookup takes precedence when both are linked.
[[gnu::weak]] std::optional<std::string_view> display_word(std::string_view) { return std::nullopt; }

}  // namespace commands

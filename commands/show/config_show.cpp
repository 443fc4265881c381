// "show configuration": the whole configuration in one listing, section by
// section, into the terminal or the file the operator names, and then the
// operator's command on that file. It reads nothing itself; each section's
// display does.
#include "handlers.h"
#include "show/displays.h"
#include "show/prefetch.h"
#include "show/show_common.h"

namespace commands {

namespace {

// What the sections show: these subtrees and monitor values, read in two
// requests before the first line is printed.
constexpr std::string_view kSubtrees[] = {
    "system:basicSettings",
    "system:httpRedirectSettings",
    "system:timeSettings",
    "system:remoteSettings",
    "system:logSettings",
    "system:info802dot1x",
    "system:wlanSettings:wlanSettingTable:wlan0",
    "system:accessControlSettings:wlanAccessControlLocalTable:wlan0",
    "system:vapSettings:vapSettingTable:wlan0",
    "system:staSettings:staSettingTable:wlan0",
    "system:wmmSettings",
    "system:wdsSettings:wdsSettingTable:wlan0",
    "system:dhcpsSettings",
};
constexpr std::string_view kMonitorValues[] = {
    "system:monitor:productId",      "system:monitor:sysSerialNumber", "system:monitor:ethernetMacAddress",
    "system:monitor:sysVersion",     "system:monitor:macAddress:wlan0", "system:monitor:ipAddress",
    "system:monitor:subNetMask",     "system:monitor:defaultGateway",  "system:monitor:primaryDNS",
    "system:monitor:secondaryDNS",   "system:monitor:currentChannel:wlan0",
};

}  // namespace

void show_configuration(std::string& cmd)
{
    show::Redirect redirect = show::open_redirect(cmd);
    // The wireless display names the band by its fourth word and learns of
    // the file from the redirection part, which it leaves to us.
    std::string wireless = "conf interface wlan 2.4GHz ";
    if (!redirect.path.empty())
        wireless += cmd.substr(cmd.rfind('>'));
    std::FILE* out = redirect.out();
    const show::Prefetch reads(kSubtrees, kMonitorValues);
    show_system_info(cmd, out);
    show_radius(cmd, out);
    show_wlan_info(wireless, out);
    show_vlan(cmd, out);
    show_dhcp(cmd, out);
    show_snmp(cmd, out);
    show::finish_redirect(redirect, cmd);
}

}  // namespace commands

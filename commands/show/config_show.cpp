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
    show::Listing listing(cmd);
    std::FILE* out = listing.out();
    const show::Prefetch reads(kSubtrees, kMonitorValues);
    show_system_info(out);
    show_radius(out);
    show_wlan_info(out);
    show_vlan(out);
    show_dhcp(out);
    show_snmp(out);
    listing.finish();
}

}  // namespace commands

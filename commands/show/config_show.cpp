// "show configuration": the whole configuration in one listing, section by
// section, into the terminal or the file the operator names, and then the
// operator's command on that file. It reads nothing itself; each section's
// display does.
#include "handlers.h"
#include "show/displays.h"
#include "show/show_common.h"

namespace commands {

void show_configuration(std::string& cmd)
{
    show::Redirect redirect = show::open_redirect(cmd);
    // The wireless display names the band by its fourth word and learns of
    // the file from the redirection part, which it leaves to us.
    std::string wireless = "conf interface wlan 2.4GHz ";
    if (!redirect.path.empty())
        wireless += cmd.substr(cmd.rfind('>'));
    std::FILE* out = redirect.out();
    show_system_info(cmd, out);
    show_radius(cmd, out);
    show_wlan_info(wireless, out);
    show_vlan(cmd, out);
    show_dhcp(cmd, out);
    show_snmp(cmd, out);
    show::finish_redirect(redirect, cmd);
}

}  // namespace commands

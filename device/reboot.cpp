// sbin/reboot: the simulated device's reboot. It logs the request and asks
// the configuration daemon of this device root to restart as at boot:
// unsaved changes are dropped and var/config is loaded again. It returns once
// the daemon runs the reloaded configuration. It never touches the host: only
// a pid that names this root's running confd is signalled.
#include <cstdio>

#include "files.h"
#include "maintenance.h"

int main()
{
    lx::device_log("reboot", "rebooting the device");
    if (!lx::reload_confd()) {
        lx::device_log("reboot", "no configuration daemon to restart");
        return 1;
    }
    std::puts("The system is going down for reboot NOW!");
    return 0;
}

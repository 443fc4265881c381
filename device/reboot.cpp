// sbin/reboot: the simulated device's reboot. It logs the request and asks
// the configuration daemon of this device root to restart as at boot:
// unsaved changes are dropped and var/config is loaded again. It returns once
// the daemon runs the reloaded configuration. It never touches the host: only
// a pid that names this root's running confd is signalled.
#include <cstdio>

#include "files.h"
#include "maintenance.h"
#include "program.h"

namespace {

constexpr lx::Program kProgram{"reboot",
                               "Usage: reboot\n"
                               "The simulated device's reboot: logs the request and has the\n"
                               "configuration daemon of this device root restart as at boot (unsaved\n"
                               "changes are dropped, var/config is loaded again). Returns once the\n"
                               "daemon runs the reloaded configuration. Never touches the host.\n"
                               "\n"
                               "Options:\n"
                               "  --help     print this help and exit\n"
                               "  --version  print the version and exit\n"
                               "\n"
                               "Environment:\n"
                               "  LUMBRIX_ROOT  the device root every device path lies under (default /)\n"
                               "\n"
                               "Exit status: 0 after the restart; 1 when no daemon runs; 2 for misuse.\n"};

}  // namespace

int main(int argc, char** argv)
{
    if (auto status = lx::parse_options(argc, argv, kProgram))
        return *status;
    lx::device_log("reboot", "rebooting the device");
    if (!lx::reload_confd()) {
        lx::device_log("reboot", "no configuration daemon to restart");
        return 1;
    }
    std::puts("The system is going down for reboot NOW!");
    return 0;
}

// sbin/reboot: the simulated device's reboot. It logs the request and asks
// the configuration daemon of this device root (var/run/confd.pid) to
// restart as at boot: unsaved changes are dropped and var/config is loaded
// again. It never touches the host: the pid is signalled only when it names
// a running confd process.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "device_root.h"
#include "files.h"

namespace {

bool is_confd(long pid)
{
    auto comm = lx::read_file("/proc/" + std::to_string(pid) + "/comm");
    return comm && (*comm == "confd\n" || *comm == "confd");
}

}  // namespace

int main()
{
    lx::device_log("reboot", "rebooting the device");
    auto text = lx::read_file(lx::device_path("/var/run/confd.pid"));
    const long pid = text ? std::strtol(text->c_str(), nullptr, 10) : 0;
    if (pid <= 1 || !is_confd(pid) || ::kill(pid_t(pid), SIGHUP) != 0) {
        lx::device_log("reboot", "no configuration daemon to restart");
        return 1;
    }
    std::puts("The system is going down for reboot NOW!");
    return 0;
}

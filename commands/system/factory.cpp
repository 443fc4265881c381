// "restore-factory-default" and "rebootAP". The factory configuration is
// made the device's configuration by the restore utility, which verifies it
// and has the daemon load it; the shell stays and does not reboot.
#include <string>

#include "config/conventions.h"
#include "handlers.h"
#include "system/utility.h"

namespace commands {

void restore_default(std::string&)
{
    if (run_utility("/usr/local/bin/restore-configuration", {"/etc/default-config"}) != 0)
        say("Failed to restore default configuration");
}

void rebootAP(std::string&)
{
    reboot_device();
}

}  // namespace commands

// "inactivity-logout-timeout": sets how long the shell waits at a prompt
// before it ends as at end of input. Process state only; nothing is stored.
#include <chrono>
#include <cstdio>

#include "command_table.h"
#include "handlers.h"
#include "lineedit.h"
#include "tokens.h"

namespace commands {

void config_timeout(std::string& cmd)
{
    const auto seconds = shell::gettoken(cmd, 2);
    if (!seconds) {
        shell::help("inactivity-logout-timeout");
        return;
    }
    const int v = shell::isint(*seconds);
    if (v < 0) {
        std::puts("enter a valid value");
        return;
    }
    lineedit::set_timeout(std::chrono::seconds(v));  // 0: wait for a key without limit
}

}  // namespace commands

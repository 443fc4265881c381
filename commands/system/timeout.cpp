// "inactivity-logout-timeout": sets how long the shell waits at a prompt
// before it ends as at end of input. Process state only; nothing is stored.
#include <climits>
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
    if (v == 0) {
        lineedit::timeout = 0;  // wait for a key without limit
        lineedit::min = 1;
        return;
    }
    // Milliseconds in an int: longer than about 24 days is kept at that.
    lineedit::timeout = v > INT_MAX / 1000 ? INT_MAX : v * 1000;
    lineedit::min = 0;
}

}  // namespace commands

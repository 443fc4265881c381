// Shell-wide state and the services handlers share with the parser.
#include "shell.h"

#include <cstdio>
#include <cstdlib>

#include "device_root.h"

namespace shell {

namespace {
dbcom::HandlePtr g_handle;
}

dbcom::Handle* state = nullptr;
std::string APMODE;
std::string pmt;
std::string prompt;
std::string menupath;

int run_system(const std::string& line)
{
    std::fflush(stdout);
    std::fflush(stderr);
    return std::system(line.c_str());
}

void db_init()
{
    g_handle = dbcom::dbcom_init(lx::device_path("/tmp/confd_get"), lx::device_path("/tmp/confd_set"), 1);
    state = g_handle.get();
    if (!state)
        std::puts("db handler initialisation error ");
}

}  // namespace shell

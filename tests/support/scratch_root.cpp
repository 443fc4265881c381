// Test programs that run the daemon's code in the test process log as the
// daemon does, to the device log under the device root. A program started
// without a device root gets a scratch one before main (removed at exit),
// so that nothing reaches the machine's own files.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

const bool scratch_root = [] {
    if (const char* root = std::getenv("LUMBRIX_ROOT"); root && *root)
        return false;
    char tmpl[] = "/tmp/lx.XXXXXX";
    if (!::mkdtemp(tmpl))
        std::abort();
    std::filesystem::create_directories(std::string(tmpl) + "/var/log");
    std::filesystem::create_directories(std::string(tmpl) + "/tmp");
    ::setenv("LUMBRIX_ROOT", tmpl, 1);
    static const std::string made = tmpl;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(made, ec);
    });
    return true;
}();

}  // namespace

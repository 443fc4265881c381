// confd [--stall-ms N] [--journal-kb N]: the configuration daemon of the device root named by
// LUMBRIX_ROOT.
// Serves tmp/confd_get and tmp/confd_set in the foreground until SIGTERM;
// loads var/config (the factory file where there is none) and the device's
// fixed facts from etc/device-info, both again at every reboot (SIGHUP). Writes its pid to var/run/confd.pid so
// that the device's reboot utility can find it.
#include <fcntl.h>
#include <malloc.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "codec.h"
#include "device_root.h"
#include "event_loop.h"
#include "fd.h"
#include "files.h"
#include "program.h"
#include "service.h"

namespace {

// A save cut short by a crash leaves its temporary file behind; the
// configuration itself is whole either way.
void remove_stale_temporaries(const std::string& config_path)
{
    const std::filesystem::path cfg(config_path);
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(cfg.parent_path(), ec)) {
        const std::string name = e.path().filename().string();
        if (name.size() == cfg.filename().string().size() + 7 && name.starts_with(cfg.filename().string() + "."))
            std::filesystem::remove(e.path(), ec);
    }
}

constexpr lx::Program kProgram{
    "confd",
    "Usage: confd [--stall-ms N] [--journal-kb N]\n"
    "The configuration daemon: serves tmp/confd_get and tmp/confd_set of the\n"
    "device root in the foreground, loads var/config (the factory\n"
    "etc/default-config where there is none) and etc/device-info. A save\n"
    "replaces var/config and is durable once var/confd/journal holds it.\n"
    "SIGHUP reloads the saved configuration as at boot; SIGTERM stops the\n"
    "daemon cleanly.\n"
    "\n"
    "Options:\n"
    "  --stall-ms N    how long a half-sent request may wait for its rest\n"
    "  --journal-kb N  the size in KiB past which the journal of saves starts\n"
    "                  over (256)\n"
    "  --help          print this help and exit\n"
    "  --version       print the version and exit\n"
    "\n"
    "Environment:\n"
    "  LUMBRIX_ROOT  the device root every device path lies under (default /)\n"
    "\n"
    "Exit status: 0 after SIGTERM; 1 when another daemon serves the device or\n"
    "the sockets cannot be opened; 2 for a misused option.\n"};

}  // namespace

int main(int argc, char** argv)
{
    confd::ServerLimits limits;
    std::size_t journal_kb = 256;
    static constexpr option kOwn[] = {{"stall-ms", required_argument, nullptr, 's'},
                                      {"journal-kb", required_argument, nullptr, 'j'}};
    auto status = lx::parse_options(argc, argv, kProgram, kOwn, [&](int opt, const char* arg) {
        char* end = nullptr;
        const long n = std::strtol(arg, &end, 10);
        if (*arg == '\0' || *end != '\0' || n < 1 || n > 3600000)
            return false;
        if (opt == 'j')
            journal_kb = std::size_t(n);
        else
            limits.stall_ms = int(n);
        return true;
    });
    if (status)
        return *status;
    if (optind < argc)
        return lx::usage_error("confd", std::string("unexpected argument '") + argv[optind] + "'");

    // Long replies are short-lived: serve them from mappings of their own,
    // returned to the system as soon as they are freed, so that the resident
    // set stays near what the settings themselves need.
    ::mallopt(M_MMAP_THRESHOLD, 32 * 1024);
    ::mallopt(M_TRIM_THRESHOLD, 64 * 1024);

    const std::string get_path = lx::device_path("/tmp/confd_get");
    const std::string set_path = lx::device_path("/tmp/confd_set");
    const std::string pid_path = lx::device_path("/var/run/confd.pid");

    // One daemon per device: the pid file is held locked while it runs.
    ::mkdir(lx::device_path("/var/run").c_str(), 0755);
    dbcom::Fd pid_fd(::open(pid_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (!pid_fd) {
        std::perror("confd: var/run/confd.pid");
        return 1;
    }
    if (::flock(pid_fd.get(), LOCK_EX | LOCK_NB) != 0) {
        std::fprintf(stderr, "confd: another confd serves this device\n");
        return 1;
    }
    const std::string pid_text = std::to_string(::getpid()) + "\n";
    if (::ftruncate(pid_fd.get(), 0) != 0 || ::write(pid_fd.get(), pid_text.data(), pid_text.size()) < 0)
        std::perror("confd: pid file");

    // Each shell holds two connections; a thousand of them need more
    // descriptors than a process is given by default.
    confd::raise_descriptor_limit();

    confd::Service svc(lx::device_path("/var/config"), lx::device_path("/etc/default-config"),
                       lx::device_path("/etc/device-info"));
    remove_stale_temporaries(lx::device_path("/var/config"));
    remove_stale_temporaries(confd::journal_path(lx::device_path("/var/config")));
    svc.set_journal_limit(journal_kb * 1024);
    svc.boot();

    auto listeners = confd::open_listeners(get_path, set_path);
    if (!listeners) {
        std::fprintf(stderr, "confd: cannot listen on %s and %s\n", get_path.c_str(), set_path.c_str());
        return 1;
    }
    lx::device_log("confd", "started");

    int rc = confd::serve(svc, std::move(listeners->get), std::move(listeners->set), limits);
    svc.stop();

    ::unlink(get_path.c_str());
    ::unlink(set_path.c_str());
    ::unlink(pid_path.c_str());
    lx::device_log("confd", "stopped");
    return rc;
}

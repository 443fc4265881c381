// Shared core of the maintenance utilities; see maintenance.h.
#include "maintenance.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <cstdlib>
#include <set>

#include "codec.h"
#include "device_root.h"
#include "fd.h"
#include "files.h"
#include "secretbox.h"
#include "settings.h"
#include "store.h"

namespace lx {

std::string log_safe(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    return out;
}

std::string read_secret_line(std::FILE* in, std::size_t limit)
{
    std::string line;
    for (int c; (c = std::fgetc(in)) != EOF && c != '\n';)
        if (line.size() <= limit)
            line += static_cast<char>(c);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

std::optional<std::string> read_limited(const std::string& path, std::size_t limit)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || std::size_t(st.st_size) > limit)
        return std::nullopt;
    auto text = read_file(path);
    if (!text || text->size() > limit)
        return std::nullopt;
    return text;
}

// ---- configuration files ---------------------------------------------------

std::optional<std::string> config_problem(std::string_view text)
{
    if (text.size() > kMaxConfigBytes)
        return "larger than a configuration file can be";
    if (text.find('\0') != std::string_view::npos)
        return "not a text file";
    // Loaded as the daemon loads var/config, but where the daemon skips a
    // bad line, a file that is to replace the configuration is refused.
    confd::Settings settings;
    std::vector<std::string> problems;
    settings.overlay(text, problems);
    if (!problems.empty())
        return problems.front();

    const auto key = load_key(device_path("/etc/db_enc.key"));
    std::set<std::string, std::less<>> present;
    for (std::string_view l : confd::request_lines(text)) {
        confd::LineParts p = confd::split_line(l);
        const confd::KeyDef* def = confd::find_key(p.name);
        if (def && confd::is_secret(*def->type) && !p.value.empty() && (!key || !open_secret(*key, p.value)))
            return "secret " + p.name + " was not sealed by this device";
        present.insert(std::move(p.name));
    }
    for (const confd::KeyDef& def : confd::key_defs())
        if (!present.contains(def.key))
            return "setting " + def.key + " missing";
    return std::nullopt;
}

namespace {

// Waits for `fd` to become readable and reads; -1 on error or time-out.
ssize_t read_within(int fd, void* buf, std::size_t n, int ms)
{
    pollfd p{fd, POLLIN, 0};
    for (;;) {
        const int r = ::poll(&p, 1, ms);
        if (r < 0 && errno == EINTR)
            continue;  // interrupted: wait again (the limit restarts, harmlessly)
        if (r <= 0)
            return -1;
        const ssize_t got = ::read(fd, buf, n);
        if (got < 0 && errno == EINTR)
            continue;
        return got;
    }
}

// A connection to the daemon's get channel on which one request has been
// answered, so that the daemon holds it as one of its own; empty otherwise.
dbcom::Fd served_connection()
{
    dbcom::Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = device_path("/tmp/confd_get");
    if (!fd || path.size() >= sizeof addr.sun_path)
        return {};
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        return {};
    auto request = dbcom::dbcom_build_request("", "", dbcom::kOpGet, 0, 0, 1, "system:basicSettings:apName\n");
    if (!request || ::send(fd.get(), request->message.data(), request->message.size(), MSG_NOSIGNAL) !=
                        ssize_t(request->message.size()))
        return {};
    char buf[256];
    return read_within(fd.get(), buf, sizeof buf, 5000) > 0 ? std::move(fd) : dbcom::Fd();
}

}  // namespace

bool reload_confd()
{
    auto text = read_file(device_path("/var/run/confd.pid"));
    const long pid = text ? std::strtol(text->c_str(), nullptr, 10) : 0;
    if (pid <= 1)
        return false;
    // Only this root's daemon: the pid must name a running confd.
    auto comm = read_file("/proc/" + std::to_string(pid) + "/comm");
    if (!comm || (*comm != "confd\n" && *comm != "confd"))
        return false;
    dbcom::Fd watch = served_connection();
    if (::kill(pid_t(pid), SIGHUP) != 0)
        return false;
    // The reload closes every connection the daemon holds: once ours is
    // closed, the daemon runs the new configuration, and a save the shell
    // sends next cannot write the old one back over it.
    char buf[4096];
    while (watch && read_within(watch.get(), buf, sizeof buf, 5000) > 0) {
        // the rest of the answer, or anything else: the close is what counts
    }
    return true;
}

}  // namespace lx

// Raw sockets and /proc figures for the daemon tests.
#include "raw_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

namespace confdtest {

// Returns an empty Fd when the socket cannot be made or connect fails, for instance while the
// daemon has not yet bound its path; start_confd_short_of_descriptors keeps calling this until one
// succeeds.
dbcom::Fd raw_connect(const std::string& path)
{
    dbcom::Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // The copy stops one byte short of sun_path, and the zero-initialised struct keeps the last
    // byte as the terminator, so a path that is too long is cut short instead of running past the
    // buffer.
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    if (!fd || ::connect(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        return {};
    return fd;
}

std::string request_bytes(std::uint8_t op, std::string_view payload, std::string_view user)
{
    // Only the operation, payload and user vary; the codec's other request arguments are fixed at
    // an empty string and zeros.
    auto f = dbcom::dbcom_build_request(user, "", op, 0, 0, 0, payload);
    return std::string(reinterpret_cast<const char*>(f->message.data()), f->message.size());
}

std::optional<std::pair<dbcom::Header, std::string>> read_response(int fd, int timeout_ms)
{
    std::string buf;
    // want(n) reads until buf holds exactly n bytes, asking each read only for the shortfall, so
    // bytes of a following response stay in the socket for the next call. Each poll waits up to
    // timeout_ms afresh, so a slow trickle can take longer than timeout_ms in all.
    auto want = [&](std::size_t n) {
        while (buf.size() < n) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, timeout_ms) <= 0)
                return false;
            char tmp[65536];
            ssize_t got = ::read(fd, tmp, std::min(sizeof tmp, n - buf.size()));
            if (got <= 0)
                return false;
            buf.append(tmp, std::size_t(got));
        }
        return true;
    };
    // The 12-byte header is read first; its length then says how much payload follows, e.g. a
    // length of 30 means want(42).
    if (!want(12))
        return std::nullopt;
    auto h = dbcom::dbcom_parse_header(dbcom::as_bytes(buf));
    if (!h || !want(12 + h->length))
        return std::nullopt;
    return std::make_pair(*h, buf.substr(12));
}

long peak_kb(pid_t pid)
{
    // A line such as "VmHWM:    1234 kB" gives 1234: atol skips the blanks and stops at " kB". A
    // process that is gone yields no lines and so 0.
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.starts_with("VmHWM:"))
            return std::atol(line.c_str() + 6);
    return 0;
}

long cpu_ticks(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Fields after the command name, which may hold blanks: utime and stime
    // are the 12th and 13th of them.
    std::istringstream rest(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    // If the stream ends before the 13th field, the missing times stay 0.
    for (int i = 1; i <= 13 && rest >> field; ++i) {
        if (i == 12)
            utime = std::atol(field.c_str());
        if (i == 13)
            stime = std::atol(field.c_str());
    }
    // The sum is cumulative since the process started, so callers take the difference of two
    // readings.
    return utime + stime;
}

}  // namespace confdtest

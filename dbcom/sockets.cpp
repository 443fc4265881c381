// Socket constructors, addresses and whole-message reads for the store
// transports. Reads untrusted bytes: a length field is checked against the
// caller's capacity before the body is read.
#include "sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "device_root.h"

namespace dbcom {

namespace {

constexpr int kSocketBuffer = 65536;
constexpr int kBacklog = 5;

Fd make_socket(int family, int type, bool buffers)
{
    // SOCK_CLOEXEC keeps the descriptor out of any program this process execs. A failed setsockopt
    // is ignored and the socket is still returned.
    Fd fd(::socket(family, type | SOCK_CLOEXEC, 0));
    if (fd && buffers) {
        ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDBUF, &kSocketBuffer, sizeof kSocketBuffer);
        ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVBUF, &kSocketBuffer, sizeof kSocketBuffer);
    }
    return fd;
}

// Binds (and listens when asked); on failure prints `what` and the system
// error, and gives an invalid descriptor.
Fd bind_socket(Fd fd, const SockAddr& addr, bool listen, const char* what)
{
    if (!fd)
        return fd;
    if (::bind(fd.get(), addr.get(), addr.len) != 0 ||
        (listen && ::listen(fd.get(), kBacklog) != 0)) {
        // errno is saved because printf may change it, so perror still reports the bind or listen
        // failure.
        int e = errno;
        if (what)
            std::printf("%s\n", what);
        errno = e;
        std::perror("bind");
        return Fd();
    }
    return fd;
}

Fd bind_unix(std::string_view path, int type, bool listen, const char* what)
{
    auto addr = make_sockaddr_un(path);
    // make_sockaddr_un refuses empty paths, paths too long for sun_path and paths holding a NUL;
    // all of them are reported as ENAMETOOLONG.
    if (!addr) {
        errno = ENAMETOOLONG;
        std::perror("bind");
        return Fd();
    }
    ::unlink(std::string(path).c_str());
    // The unlink above removes a stale socket file that would make bind fail.
    return bind_socket(make_socket(AF_UNIX, type, true), *addr, listen, what);
}

// read() until `len` bytes are in: 1, or 0 at end of stream, or -1.
int read_exact(int fd, std::byte* p, std::size_t len)
{
    // Each short read advances: asking for 10 bytes and getting 4 then 6 returns 1 after two
    // rounds. An end of stream after 4 returns 0, so a cut-off message reads as a close.
    while (len > 0) {
        ssize_t n = ::read(fd, p, len);
        if (n < 0 && errno == EINTR)  // a signal is not an error: read again
            continue;
        if (n <= 0)
            return n == 0 ? 0 : -1;
        p += n;
        len -= std::size_t(n);
    }
    return 1;
}

}  // namespace

Fd make_unix_domain_stream_client() { return make_socket(AF_UNIX, SOCK_STREAM, true); }
Fd make_inet_domain_stream_client() { return make_socket(AF_INET, SOCK_STREAM, true); }
Fd make_inet6_domain_stream_client() { return make_socket(AF_INET6, SOCK_STREAM, true); }

Fd bind_unix_domain(std::string_view path) { return bind_unix(path, SOCK_DGRAM, false, nullptr); }

Fd bind_inet_domain(const SockAddr& addr)
{
    return bind_socket(make_socket(AF_INET, SOCK_DGRAM, true), addr, false,
                       "bind_inet_domain error");
}

Fd make_unix_domain_stream_server(std::string_view path)
{
    return bind_unix(path, SOCK_STREAM, true, "bind_un stream server error");
}

Fd make_inet_domain_stream_server(const SockAddr& addr)
{
    return bind_socket(make_socket(AF_INET, SOCK_STREAM, false), addr, true,
                       "make_inet_domain_stream_server error");
}

Fd make_inet6_domain_stream_server(const SockAddr& addr)
{
    Fd fd = make_socket(AF_INET6, SOCK_STREAM, false);
    if (!fd)
        return fd;
    // SO_REUSEADDR lets the listener bind a port that still has connections in TIME_WAIT.
    int on = 1;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd.get(), addr.get(), addr.len) != 0) {
        int e = errno;
        log_error("make_inet6_domain_stream_server error\n");
        std::printf("make_inet6_domain_stream_server error\n");
        errno = e;
        std::perror("bind");
        return Fd();
    }
    if (::listen(fd.get(), kBacklog) != 0)  // still usable for a later listen
        log_error("make_inet6_domain_stream_server listen error\n");
    return fd;
}

std::optional<SockAddr> make_sockaddr_un(std::string_view path)
{
    SockAddr a;
    auto* un = reinterpret_cast<sockaddr_un*>(&a.storage);
    // The path plus its terminator must fit in sun_path, and an embedded NUL would cut it short.
    if (path.empty() || path.size() >= sizeof un->sun_path || path.find('\0') != path.npos)
        return std::nullopt;
    un->sun_family = AF_UNIX;
    std::memcpy(un->sun_path, path.data(), path.size());
    // The length covers the family field, the path and one byte for its terminator.
    a.len = socklen_t(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return a;
}

SockAddr make_sockaddr_inet(std::uint32_t addr, std::uint16_t port)
{
    SockAddr a;
    auto* in = reinterpret_cast<sockaddr_in*>(&a.storage);
    in->sin_family = AF_INET;
    in->sin_port = htons(port);
    // addr is taken as already in network order; only the port is converted.
    in->sin_addr.s_addr = addr;
    a.len = sizeof(sockaddr_in);
    return a;
}

std::optional<SockAddr> make_sockaddr_inet_from_name(std::string_view host,
                                                     std::string_view service)
{
    std::string h(host), s(service);
    std::optional<std::uint32_t> addr;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* res = nullptr;
    // The first IPv4 result of the resolver is used; when it finds nothing, a dotted quad is
    // parsed by hand.
    if (::getaddrinfo(h.c_str(), nullptr, &hints, &res) == 0 && res) {
        addr = reinterpret_cast<const sockaddr_in*>(res->ai_addr)->sin_addr.s_addr;
        ::freeaddrinfo(res);
    } else {
        unsigned b[4];
        char tail;
        if (std::sscanf(h.c_str(), "%u.%u.%u.%u%c", &b[0], &b[1], &b[2], &b[3], &tail) == 4 &&
            b[0] < 256 && b[1] < 256 && b[2] < 256 && b[3] < 256)
            addr = htonl(b[0] << 24 | b[1] << 16 | b[2] << 8 | b[3]);
    }
    if (!addr)
        return std::nullopt;
    std::uint16_t port = 0;
    servent result{};
    servent* se = nullptr;
    char buf[1024];
    // A known service name gives its port; otherwise the text is read as a decimal number, and a
    // text with no leading digits gives port 0.
    if (::getservbyname_r(s.c_str(), nullptr, &result, buf, sizeof buf, &se) == 0 && se)
        port = ntohs(std::uint16_t(se->s_port));
    else
        port = std::uint16_t(std::strtoul(s.c_str(), nullptr, 10));
    return make_sockaddr_inet(*addr, port);
}

ServName dbcom_parse_servname(std::string_view name)
{
    // Splits at the first colon: "a:b:c" gives host "a" and port "b:c". With no colon, the whole
    // name is the host and the port is empty.
    std::size_t colon = name.find(':');
    if (colon == name.npos)
        return {std::string(name), {}};
    return {std::string(name.substr(0, colon)), std::string(name.substr(colon + 1))};
}

std::optional<ServName> dbcom_parse_servname6(std::string_view name)
{
    // The last colon is used so an IPv6 host keeps its own colons: "::1:80" gives host "::1" and
    // port "80".
    std::size_t colon = name.rfind(':');
    if (colon == name.npos || colon == 0) {
        log_error("dbcom_parse_servname6: invalid servname\n");
        return std::nullopt;
    }
    return ServName{std::string(name.substr(0, colon)), std::string(name.substr(colon + 1))};
}

int dbcom_recv_message(int fd, int protocol, Bytes& message, std::size_t capacity, SockAddr* from)
{
    // Returns 1 with one whole message, 0 when a stream peer closed, and -1 otherwise; the
    // capacity must at least hold a header.
    if (capacity < kHeaderSize || protocol < kUnixStream || protocol > kInet6Stream)
        return -1;
    if (is_datagram(protocol)) {
        // A datagram is read in one call into a buffer of the full capacity, then trimmed to what
        // arrived.
        message.resize(capacity);
        SockAddr peer;
        peer.len = sizeof peer.storage;
        ssize_t n;
        do
            n = ::recvfrom(fd, message.data(), capacity, 0, peer.get(), &peer.len);
        while (n < 0 && errno == EINTR);
        if (n < ssize_t(kHeaderSize))
            return -1;
        message.resize(std::size_t(n));
        auto h = dbcom_parse_header(message);
        if (h->length != 0 && kHeaderSize + h->length > std::size_t(n))
            return -1;
        if (from)
            *from = peer;
        return 1;
    }
    message.resize(kHeaderSize);
    if (int r = read_exact(fd, message.data(), kHeaderSize); r != 1)
        return r;
    // The body length comes from the header and is checked against capacity before anything is
    // allocated or read for it.
    std::size_t total = kHeaderSize + dbcom_parse_header(message)->length;
    if (total > capacity)
        return -1;
    message.resize(total);
    return read_exact(fd, message.data() + kHeaderSize, total - kHeaderSize);
}

bool write_all(int fd, ByteView bytes)
{
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error rather than SIGPIPE.
        ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == ENOTSOCK)  // a pipe or file in tests and tools
            n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)  // interrupted before anything went: write again
            continue;
        if (n < 0)
            return false;
        bytes = bytes.subspan(std::size_t(n));
    }
    return true;
}

void log_error(std::string_view text)
{
    // O_NOFOLLOW refuses a symbolic link at the log path, and a log that cannot be opened is
    // skipped without a message.
    Fd fd(::open(lx::device_path("/var/log/messages").c_str(),
                 O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW));
    if (!fd)
        return;
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    // strftime returns 0 when the stamp does not fit, leaving the line without one.
    std::size_t n = std::strftime(stamp, sizeof stamp, "%b %e %H:%M:%S ", &tm);
    std::string line(stamp, n);
    line += program_invocation_short_name;
    line += ": ";
    line += text;
    // line is never empty here, as it holds at least ": "; a newline is added only when the text
    // lacks one.
    if (line.back() != '\n')
        line += '\n';
    write_all(fd.get(), as_bytes(line));
}

}  // namespace dbcom

// The socket edge of the store library: socket constructors for the four
// transports, address helpers, reading one whole message, and the system-log
// line the library writes. Used by the client transport and the server
// routines alike.
//
// Socket paths are taken as given: callers resolve them under the device root
// (lx::device_path). A UNIX path that does not fit a socket address is
// refused, never cut. Every descriptor is close-on-exec.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "codec.h"
#include "fd.h"

namespace dbcom {

// Transports (the protocol number of a handle or server).
inline constexpr int kUnixStream = 1;
inline constexpr int kUnixDatagram = 2;
inline constexpr int kInetStream = 3;
inline constexpr int kInetDatagram = 4;
inline constexpr int kInet6Stream = 5;  // read and closed like a stream; no handle uses it

inline bool is_stream(int protocol)
{
    return protocol == kUnixStream || protocol == kInetStream || protocol == kInet6Stream;
}

inline bool is_datagram(int protocol)
{
    return protocol == kUnixDatagram || protocol == kInetDatagram;
}

struct SockAddr {
    sockaddr_storage storage{};
    socklen_t len = 0;
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage); }
    sockaddr* get() { return reinterpret_cast<sockaddr*>(&storage); }
};

// Clients: a socket with 64 KiB send and receive buffers; invalid on failure.
Fd make_unix_domain_stream_client();
Fd make_inet_domain_stream_client();
Fd make_inet6_domain_stream_client();

// Datagram endpoints: the path is removed first, then bound.
Fd bind_unix_domain(std::string_view path);
Fd bind_inet_domain(const SockAddr& addr);

// Listening stream servers (backlog 5); the UNIX path is removed first.
Fd make_unix_domain_stream_server(std::string_view path);
Fd make_inet_domain_stream_server(const SockAddr& addr);
Fd make_inet6_domain_stream_server(const SockAddr& addr);

// A UNIX address; empty when the path is empty, too long or holds a NUL.
std::optional<SockAddr> make_sockaddr_un(std::string_view path);
// An IPv4 address: the resolver's first address for the host, else the host
// read as a dotted quad; the port from the service database, else the
// service read as a decimal number. Empty when neither works.
std::optional<SockAddr> make_sockaddr_inet_from_name(std::string_view host,
                                                     std::string_view service);
// `addr` already in network order, `port` in host order.
SockAddr make_sockaddr_inet(std::uint32_t addr, std::uint16_t port);

struct ServName {
    std::string host;
    std::string port;
};
// "host:port" split at the first colon; no colon gives an empty port.
ServName dbcom_parse_servname(std::string_view name);
// Split at the last colon so that the host may hold colons; empty (and
// logged) when there is no colon or the name starts with it.
std::optional<ServName> dbcom_parse_servname6(std::string_view name);

// Reads one whole message into `message` (resized to it). Stream transports
// read the header, then exactly the body it announces; datagram transports
// take one datagram, and store its sender in `from` when given. 1 when a
// message was read, 0 when the peer closed the stream, -1 on an error, a
// message larger than `capacity` or a datagram shorter than it claims.
int dbcom_recv_message(int fd, int protocol, Bytes& message, std::size_t capacity = kMaxMessage,
                       SockAddr* from = nullptr);

// Writes all of `bytes`, retrying short writes and EINTR; never raises
// SIGPIPE. False with errno set on failure.
bool write_all(int fd, ByteView bytes);

// One line at the error level of the device's system log.
void log_error(std::string_view text);

}  // namespace dbcom

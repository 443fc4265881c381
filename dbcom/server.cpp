// Server-side routines of the store protocol: endpoints, whole requests and
// fragmented responses. Requests are untrusted and go through the codec's
// checked parser and bounded reassembly.
#include "server.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace dbcom {

namespace {

std::optional<SockAddr> inet_stream_address(std::string_view name)
{
    ServName sn = dbcom_parse_servname(name);
    in_addr a;
    if (::inet_pton(AF_INET, sn.host.c_str(), &a) != 1)
        return std::nullopt;
    char* end = nullptr;
    unsigned long port = std::strtoul(sn.port.c_str(), &end, 10);
    if (sn.port.empty() || *end || port > 65535)
        return std::nullopt;
    return make_sockaddr_inet(a.s_addr, std::uint16_t(port));
}

// Datagram endpoints go through make_sockaddr_inet_from_name, which also resolves host and service
// names.
std::optional<SockAddr> inet_datagram_address(std::string_view name)
{
    ServName sn = dbcom_parse_servname(name);
    return make_sockaddr_inet_from_name(sn.host, sn.port);
}

Fd open_inet(std::string_view name, int protocol)
{
    auto addr = protocol == kInetStream ? inet_stream_address(name) : inet_datagram_address(name);
    if (!addr) {
        // Sets errno so the caller's strerror message has a cause when no address could be made.
        errno = EINVAL;
        return Fd();
    }
    return protocol == kInetStream ? make_inet_domain_stream_server(*addr)
                                   : bind_inet_domain(*addr);
}

std::optional<ServerSockets> register_unix(std::string_view get_name, std::string_view set_name,
                                           int protocol)
{
    auto open = [protocol](std::string_view path) {
        return protocol == kUnixStream ? make_unix_domain_stream_server(path)
                                       : bind_unix_domain(path);
    };
    // Both paths are removed before binding so a leftover socket file cannot make bind fail.
    std::string get_path(get_name), set_path(set_name);
    ::unlink(get_path.c_str());
    ::unlink(set_path.c_str());
    ServerSockets s;
    s.get = open(get_name);
    if (!s.get) {
        ::unlink(get_path.c_str());
        return std::nullopt;
    }
    s.set = open(set_name);
    // The set half failed: its path, the get socket and the get path all go, so no half-made pair
    // survives.
    if (!s.set) {
        ::unlink(set_path.c_str());
        s.get.reset();
        ::unlink(get_path.c_str());
        return std::nullopt;
    }
    return s;
}

std::optional<ServerSockets> register_inet(std::string_view get_name, std::string_view set_name,
                                           int protocol)
{
    ServerSockets s;
    s.get = open_inet(get_name, protocol);
    if (!s.get) {
        log_error(std::string("couldn't register inet get ") + std::strerror(errno));
        return std::nullopt;
    }
    // When this fails, the get socket in s closes as s goes out of scope.
    s.set = open_inet(set_name, protocol);
    if (!s.set) {
        log_error(std::string("couldn't register inet set ") + std::strerror(errno));
        return std::nullopt;
    }
    return s;
}

// Reads message after message into one buffer until the assembler holds a whole request. Any read
// status other than 1 (0 closed, -1 error) is returned at once with no request.
Received recv_request(int fd, int protocol, bool keep_trailer)
{
    Received r;
    RequestAssembler assembler;
    Bytes message;
    message.reserve(kMaxMessage);
    for (;;) {
        SockAddr from;
        r.status = dbcom_recv_message(fd, protocol, message, kMaxMessage, &from);
        if (r.status != 1)
            return r;
        // On datagram transports the sender of the latest fragment becomes the peer to answer.
        if (is_datagram(protocol))
            r.peer = from;
        switch (assembler.add(message)) {
        case RequestAssembler::Status::incomplete:
            continue;
        case RequestAssembler::Status::malformed:
            // A malformed fragment ends the request as an error, and nothing after it is read.
            r.status = -1;
            return r;
        case RequestAssembler::Status::complete:
            r.request = assembler.take();
            if (!keep_trailer)
                r.request.trailer.reset();
            return r;
        }
    }
}

}  // namespace

// Protocols 1 and 2 use socket paths, and 3 and 4 use "host:port" names; any other number is
// logged and refused.
std::optional<ServerSockets> dbcom_register_server(std::string_view get_name,
                                                   std::string_view set_name, int protocol)
{
    switch (protocol) {
    case kUnixStream:
    case kUnixDatagram:
        return register_unix(get_name, set_name, protocol);
    case kInetStream:
    case kInetDatagram:
        return register_inet(get_name, set_name, protocol);
    default:
        log_error("couldn't register libdb server: Unknown transport");
        return std::nullopt;
    }
}

Received dbcom_recv_request(int fd, int protocol) { return recv_request(fd, protocol, false); }

Received dbcom_recv_request_ext(int fd, int protocol) { return recv_request(fd, protocol, true); }

int dbcom_send_response(int fd, int protocol, const SockAddr* peer, std::uint8_t operation,
                        std::uint16_t flags, std::uint32_t transaction, std::string_view payload)
{
    // A datagram transport needs a peer to send to; without one, or with an unknown protocol,
    // nothing is sent.
    if (!is_stream(protocol) && !(is_datagram(protocol) && peer))
        return 1;
    // Each round sends one fragment built from the head of payload and drops the f.piece bytes it
    // carried. The loop runs once even for an empty payload, so an empty reply still goes out as
    // one fragment.
    do {
        Fragment f = dbcom_build_response(operation, flags, 0, transaction, payload);
        if (is_stream(protocol)) {
            if (!write_all(fd, f.message))
                return 1;
        } else {
            ssize_t n;
            do
                n = ::sendto(fd, f.message.data(), f.message.size(), MSG_NOSIGNAL, peer->get(),
                             peer->len);
            while (n < 0 && errno == EINTR);
            // A datagram goes whole or not at all, so any count other than the fragment's size
            // fails the response.
            if (n != ssize_t(f.message.size()))
                return 1;
        }
        payload.remove_prefix(f.piece);
    } while (!payload.empty());
    return 0;
}

}  // namespace dbcom

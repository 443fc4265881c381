// The server side of the store protocol, for the configuration daemon:
// opening the get and set endpoints, reading whole (reassembled) requests,
// and sending fragmented responses. Built on the codec; shares nothing with
// the client handle.
//
// Trust boundary: every request comes from a local peer and is decoded as
// untrusted bytes; a malformed request is refused, never read past.
//
// How a server uses these routines:
//   auto s = dbcom_register_server(lx::device_path("/tmp/confd_get"),
//                                  lx::device_path("/tmp/confd_set"), 1);
//   Blocking, one connection at a time (per accepted descriptor c):
//     while (true) {
//       auto in = dbcom_recv_request(c, 1);
//       if (in.status != 1) break;              // 0: peer closed, -1: error
//       std::string reply = serve(in.request.operation, in.request.text());
//       dbcom_send_response(c, 1, nullptr, in.request.operation, flags,
//                           in.request.transaction, reply);
//     }
//   Non-blocking (poll/epoll): use RequestDecoder and encode_response from
//   codec.h on each connection instead; they never block and never read.
//   Datagram transports: dbcom_recv_request fills `peer`; answer to it.
// Response flags: 0 for a result; 0x0001 with a payload that starts with the
// decimal error number for a failure; 0x0002/0x0004 for diagnostics that do
// not fail the request. Repeat the request's operation and transaction.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "codec.h"
#include "sockets.h"

namespace dbcom {

struct ServerSockets {
    Fd get;
    Fd set;
};

// Protocol 1: listening UNIX stream sockets on both paths (removed first);
// 2: bound UNIX datagram sockets; 3: listening IPv4 stream sockets on
// "a.b.c.d:port"; 4: bound IPv4 datagram sockets on "host:port". Empty on
// failure, which is logged; a half-made pair is closed and its paths removed.
std::optional<ServerSockets> dbcom_register_server(std::string_view get_name,
                                                   std::string_view set_name, int protocol);

struct Received {
    int status = -1;  // 1: a request; 0: the peer closed; -1: error or malformed
    Request request;
    SockAddr peer;  // datagram transports: where to send the response
};

// Reads one whole request, gathering its fragments. The class-4 trailer is
// dropped; dbcom_recv_request_ext keeps it in request.trailer.
Received dbcom_recv_request(int fd, int protocol);
Received dbcom_recv_request_ext(int fd, int protocol);

// Sends `payload` as response fragments: written on a stream, or sent to
// `peer` on a datagram transport. 0 when all went out; 1 when a write or
// send failed or was short, or the protocol is unknown. Never raises SIGPIPE.
int dbcom_send_response(int fd, int protocol, const SockAddr* peer, std::uint8_t operation,
                        std::uint16_t flags, std::uint32_t transaction, std::string_view payload);

}  // namespace dbcom

// The daemon's event loop: both listening sockets and every client on one
// poll loop, all non-blocking, so that a slow, stalled or misbehaving client
// never delays another.
//
// Trust boundary: every byte from a client is untrusted. A malformed frame,
// a length past the buffer or garbage closes that connection only; a frame
// left half-sent is closed after a short stall. The user named in a request
// must be the connecting peer's own login (SO_PEERCRED), root excepted.
//
// Near the connection limit, or out of descriptors, a newcomer takes the
// place of a connection that has stalled mid-frame, else of the one idle
// longest; with none to spare the listeners rest for a while rather than
// being polled in vain.
#pragma once

#include <optional>
#include <string>

#include "fd.h"
#include "server.h"  // the store library's server routines
#include "service.h"

namespace confd {

struct ServerLimits {
    std::size_t max_clients = 4096;  // lowered to what the descriptor limit leaves room for
    int stall_ms = 10000;            // a frame left half-sent this long is dropped
    int idle_ms = 600000;            // an idle connection is closed; clients reconnect
    std::size_t max_request = 1u << 20;
    // A connection whose replies wait unread past this is answered no more
    // until its peer reads; its further requests wait, read up to one whole
    // frame, and then its socket is left unread.
    std::size_t max_queued = 256u << 10;
    std::size_t max_unread = (64u << 10) + 12;
    // Over all connections: replies waiting (past it, only a connection with
    // none waiting is answered) and requests received but not yet answered
    // (past it, the connection holding the most is closed).
    std::size_t queued_budget = 1u << 20;
    std::size_t unread_budget = 2u << 20;
};

// The two listening sockets (the store library's server registration),
// non-blocking, writable by their owner and group only, with room for many
// pending connections. Empty when a path holds a file that is not a socket
// or the sockets cannot be made.
std::optional<dbcom::ServerSockets> open_listeners(const std::string& get_path, const std::string& set_path);

// Raises the descriptor limit to the hard limit: every client holds two
// connections. The limit in force after.
std::size_t raise_descriptor_limit();

// Serves until SIGTERM or SIGINT. SIGHUP is the simulated reboot: unsaved
// changes are dropped, the configuration is loaded as at boot and every
// client connection is closed.
int serve(Service& svc, dbcom::Fd get_listener, dbcom::Fd set_listener, const ServerLimits& limits = {});

}  // namespace confd

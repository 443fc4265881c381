// The daemon's event loop: both listening sockets and every client on one
// poll loop, all non-blocking, so that a slow, stalled or misbehaving client
// never delays another.
//
// Trust boundary: every byte from a client is untrusted. A malformed frame,
// a length past the buffer or garbage closes that connection only; a frame
// left half-sent is closed after a short stall. The user named in a request
// must be the connecting peer's own login (SO_PEERCRED), root excepted.
#pragma once

#include <optional>
#include <string>

#include "fd.h"
#include "server.h"  // the store library's server routines
#include "service.h"

namespace confd {

struct ServerLimits {
    std::size_t max_clients = 1024;
    int stall_ms = 10000;  // a frame left half-sent this long is dropped
    int idle_ms = 600000;  // an idle connection is closed; clients reconnect
    std::size_t max_request = 1u << 20;
    std::size_t max_queued = 256u << 10;  // reading pauses while more replies wait
};

// The two listening sockets (the store library's server registration),
// non-blocking, writable by their owner and group only, with room for many
// pending connections. Empty when a path holds a file that is not a socket
// or the sockets cannot be made.
std::optional<dbcom::ServerSockets> open_listeners(const std::string& get_path, const std::string& set_path);

// Serves until SIGTERM or SIGINT. SIGHUP is the simulated reboot: unsaved
// changes are dropped, the configuration is loaded as at boot and every
// client connection is closed.
int serve(Service& svc, dbcom::Fd get_listener, dbcom::Fd set_listener, const ServerLimits& limits = {});

}  // namespace confd

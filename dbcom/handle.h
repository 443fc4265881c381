// The inside of a store handle, shared by the transport and the client
// operations only. A channel's descriptor means something exactly when the
// channel is open.
#pragma once

#include <optional>
#include <string>

#include "codec.h"
#include "dbcom.h"
#include "sockets.h"

namespace dbcom {

enum class ChannelState { closed, open };

struct Channel {
    ChannelState state = ChannelState::closed;
    Fd fd;
    std::string server_name;          // the path or "host:port", for messages
    std::optional<SockAddr> server;   // empty when the name made no address
    std::string reply_path;           // UNIX datagram: where replies come back
    FrameDecoder in;                  // stream: reply bytes read but not yet used
};

struct Handle {
    std::string user;     // section 1; empty for none
    std::string address;  // section 2; empty for none
    int protocol = 0;
    Channel set;
    Channel get;
    std::chrono::milliseconds reply_wait = kReplyWait;

    Channel& channel(ChannelId which) { return which == ChannelId::set ? set : get; }
};

}  // namespace dbcom

// A scripted store server for the client tests, built on the library's own
// server routines: it listens on the get and set endpoints of a transport,
// records every request, and answers as the test's script says (wrong
// operations, diagnostics, silence, a closed connection).
#pragma once

#include <sys/socket.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "codec.h"
#include "server.h"

namespace storetest {

struct Reply {
    std::uint8_t operation = 0;  // 0: the request's
    std::uint16_t flags = 0;
    std::uint32_t transaction = 0;
    std::string payload;
    bool raw_more = false;  // send this one fragment with 0x1000 and no follow-up
};

struct Script {
    std::vector<Reply> replies;  // empty: no answer at all
    bool close_after = false;    // drop the connection once answered
};

struct Seen {
    dbcom::Request request;
    bool on_set = false;
    int connection = 0;  // 1, 2, ... in accept order, per server
};

class LoopbackServer {
public:
    using Handler = std::function<Script(const dbcom::Request&)>;

    // Protocol 1/2: socket paths in a fresh directory; 3/4: 127.0.0.1 with a
    // free port.
    explicit LoopbackServer(int protocol = 1, Handler handler = {});
    ~LoopbackServer();

    const std::string& get_name() const { return get_name_; }
    const std::string& set_name() const { return set_name_; }
    const std::string& dir() const { return dir_; }

    void set_handler(Handler h);
    std::vector<Seen> seen();
    int accepted_get() const { return accepted_[0]; }
    int accepted_set() const { return accepted_[1]; }
    // Waits until `n` connections have been closed by the server.
    void wait_closed(int n);

private:
    void run();
    void serve_stream(int fd, bool on_set, int conn, std::vector<int>& drop);
    void serve_datagram(int fd, bool on_set);
    void answer(int fd, const dbcom::Request& req, const dbcom::SockAddr* peer,
                const Script& s);

    int protocol_;
    std::string dir_, get_name_, set_name_;
    dbcom::ServerSockets socks_;
    int stop_[2] = {-1, -1};
    std::mutex mu_;
    std::condition_variable cv_;
    Handler handler_;
    std::vector<Seen> seen_;
    std::atomic<int> accepted_[2] = {0, 0};
    int closed_ = 0;
    std::thread thread_;
};

// Points LUMBRIX_ROOT at a fresh directory with tmp/ and var/log/ (removed
// at exit) before anything reads it; call from a namespace-scope initialiser.
std::string use_temp_device_root();

// Replies with the request's payload names, each given `value`.
Script echo_value(const dbcom::Request& r, const std::string& value);

}  // namespace storetest

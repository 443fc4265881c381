// The scripted loopback store server of the client tests.
#include "loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace storetest {

namespace {

// Asks the kernel for a loopback port by binding to port 0 (the zeroed address leaves it 0) and
// reading the chosen one back with getsockname. If socket() fails, the bind on the bad descriptor
// fails too, so it throws rather than returning a bogus port.
int free_port(int type)
{
    dbcom::Fd fd(::socket(AF_INET, type, 0));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&a), &len) != 0)
        throw std::runtime_error("no free port");
    return ntohs(a.sin_port);
}

// One accepted stream connection: on_set tells which listener it came from, and id is the
// per-server accept number reported in Seen::connection.
struct Conn {
    int fd;
    bool on_set;
    int id;
};

}  // namespace

std::string use_temp_device_root()
{
    // The function-local static makes the directory be created and LUMBRIX_ROOT be set exactly
    // once, however many callers there are. mkdtemp overwrites the XXXXXX in tmpl, and that
    // filled-in name becomes the root.
    static const std::string root = [] {
        char tmpl[] = "/tmp/lxr.XXXXXX";
        if (!::mkdtemp(tmpl))
            throw std::runtime_error("mkdtemp");
        std::filesystem::create_directories(std::string(tmpl) + "/tmp");
        std::filesystem::create_directories(std::string(tmpl) + "/var/log");
        ::setenv("LUMBRIX_ROOT", tmpl, 1);
        // At exit, the cleanup removes whatever LUMBRIX_ROOT names at that moment. Errors are
        // swallowed through the error_code.
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(std::getenv("LUMBRIX_ROOT"), ec);
        });
        return std::string(tmpl);
    }();
    return root;
}

// Walks the payload one name/value pair at a time. Each request name is re-escaped and paired with
// the escaped `value`. A missing rest ends the walk, and rest is otherwise a byte offset to skip.
// The result is a single reply with operation 0, so the request's own operation is echoed. An
// empty payload still yields one reply, with an empty body.
Script echo_value(const dbcom::Request& r, const std::string& value)
{
    std::string out;
    std::string_view text = r.text();
    while (!text.empty()) {
        auto nv = dbcom::parse_namevalue(text);
        out += dbcom::escape_name(nv.name.value_or("")) + " " + dbcom::escape_value(value) + "\n";
        if (!nv.rest)
            break;
        text.remove_prefix(*nv.rest);
    }
    return Script{{Reply{0, 0, 0, out}}, false};
}

// For protocols 1 and 2 the two endpoints are socket files inside the fresh directory. Any other
// protocol gets two separately chosen loopback ports, with the socket type taken from kInetStream.
LoopbackServer::LoopbackServer(int protocol, Handler handler)
    : protocol_(protocol), handler_(std::move(handler))
{
    char tmpl[] = "/tmp/lxs.XXXXXX";
    if (!::mkdtemp(tmpl))
        throw std::runtime_error("mkdtemp");
    dir_ = tmpl;
    if (protocol == dbcom::kUnixStream || protocol == dbcom::kUnixDatagram) {
        get_name_ = dir_ + "/confd_get";
        set_name_ = dir_ + "/confd_set";
    } else {
        int type = protocol == dbcom::kInetStream ? SOCK_STREAM : SOCK_DGRAM;
        get_name_ = "127.0.0.1:" + std::to_string(free_port(type));
        set_name_ = "127.0.0.1:" + std::to_string(free_port(type));
    }
    auto s = dbcom::dbcom_register_server(get_name_, set_name_, protocol);
    if (!s)
        throw std::runtime_error("register_server failed");
    socks_ = std::move(*s);
    // The service thread starts last, so run() sees the registered sockets and both ends of the
    // stop pipe already in place.
    if (::pipe(stop_) != 0)
        throw std::runtime_error("pipe");
    thread_ = std::thread([this] { run(); });
}

LoopbackServer::~LoopbackServer()
{
    // One byte on the pipe makes run()'s poll report stop_[0] readable, which ends its loop. Only
    // after the join is it safe to close the pipe and delete the socket directory.
    char c = 0;
    (void)!::write(stop_[1], &c, 1);
    thread_.join();
    ::close(stop_[0]);
    ::close(stop_[1]);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

void LoopbackServer::set_handler(Handler h)
{
    // handler_ is read by the service thread under mu_, so replacing it needs the same lock.
    std::lock_guard lk(mu_);
    handler_ = std::move(h);
}

std::vector<Seen> LoopbackServer::seen()
{
    // Returns a copy taken under the lock, so the caller can inspect it while the service thread
    // keeps appending.
    std::lock_guard lk(mu_);
    return seen_;
}

void LoopbackServer::wait_closed(int n)
{
    std::unique_lock lk(mu_);
    // closed_ only grows, and run() notifies after each increment. So n counts closes since
    // construction, not since this call.
    cv_.wait(lk, [&] { return closed_ >= n; });
}

void LoopbackServer::answer(int fd, const dbcom::Request& req, const dbcom::SockAddr* peer,
                            const Script& s)
{
    // Replies go out in script order on the same descriptor. An empty list sends nothing, which
    // lets a test exercise a silent server. A zero operation falls back to the request's.
    for (const Reply& r : s.replies) {
        std::uint8_t op = r.operation ? r.operation : req.operation;
        if (r.raw_more) {
            // The builder owns 0x1000, so it is forced into the header here.
            auto f = dbcom::dbcom_build_response(op, r.flags, 0, r.transaction, r.payload);
            // ORs the high byte of kFlagMore into message byte 2, where this code places the flag,
            // leaving the other built flag bits untouched.
            f.message[2] |= std::byte(dbcom::kFlagMore >> 8);
            dbcom::write_all(fd, f.message);
        } else {
            dbcom::dbcom_send_response(fd, protocol_, peer, op, r.flags, r.transaction,
                                       r.payload);
        }
    }
}

// Handles one readable connection; false when it is to be closed.
void LoopbackServer::serve_stream(int fd, bool on_set, int conn, std::vector<int>& drop)
{
    // Any status other than 1 (peer closed or a bad request) queues the descriptor for closing
    // instead of answering it.
    auto in = dbcom::dbcom_recv_request_ext(fd, protocol_);
    if (in.status != 1) {
        drop.push_back(fd);
        return;
    }
    Script s;
    {
        // The request is recorded and the handler is run with mu_ held. A handler must therefore
        // not call seen(), set_handler() or wait_closed(), or it would block on the same mutex.
        std::lock_guard lk(mu_);
        seen_.push_back({in.request, on_set, conn});
        if (handler_)
            s = handler_(in.request);
    }
    answer(fd, in.request, nullptr, s);
    if (s.close_after)
        drop.push_back(fd);
}

void LoopbackServer::serve_datagram(int fd, bool on_set)
{
    // Datagrams have no connection to drop, so a failed receive is simply ignored. The reply is
    // addressed to the sender's address taken from the receive.
    auto in = dbcom::dbcom_recv_request_ext(fd, protocol_);
    if (in.status != 1)
        return;
    Script s;
    {
        std::lock_guard lk(mu_);
        seen_.push_back({in.request, on_set, 0});
        if (handler_)
            s = handler_(in.request);
    }
    answer(fd, in.request, &in.peer, s);
}

void LoopbackServer::run()
{
    std::vector<Conn> conns;
    int next_id = 1;
    bool stream = dbcom::is_stream(protocol_);
    for (;;) {
        // The poll set is rebuilt every pass. Index 0 is the stop pipe, 1 and 2 are the get and
        // set listeners, and 3 onward match conns in order. A failed poll, such as one broken by a
        // signal, just retries.
        std::vector<pollfd> p = {{stop_[0], POLLIN, 0},
                                 {socks_.get.get(), POLLIN, 0},
                                 {socks_.set.get(), POLLIN, 0}};
        for (const Conn& c : conns)
            p.push_back({c.fd, POLLIN, 0});
        if (::poll(p.data(), p.size(), -1) < 0)
            continue;
        if (p[0].revents)
            break;
        for (int k = 0; k < 2; ++k) {
            if (!p[1 + k].revents)
                continue;
            int lfd = p[1 + k].fd;
            if (!stream) {
                serve_datagram(lfd, k == 1);
                continue;
            }
            // k == 1 is the set listener. A connection accepted here is appended after p was
            // built, so the first entries of conns still line up with p[3...] for this pass.
            int c = ::accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
            if (c >= 0) {
                accepted_[k]++;
                conns.push_back({c, k == 1, next_id++});
            }
        }
        // Closes are collected and applied after the serving loop, so erasing from conns cannot
        // shift the indices the loop is still using.
        std::vector<int> drop;
        for (std::size_t i = 3; i < p.size(); ++i)
            if (p[i].revents) {
                const Conn& c = conns[i - 3];
                serve_stream(c.fd, c.on_set, c.id, drop);
            }
        for (int fd : drop) {
            std::erase_if(conns, [fd](const Conn& c) { return c.fd == fd; });
            ::close(fd);
            std::lock_guard lk(mu_);
            closed_++;
            cv_.notify_all();
        }
    }
    for (const Conn& c : conns)
        ::close(c.fd);
}

}  // namespace storetest

// Poll loop over the two listeners, a signalfd and the clients.
#include "event_loop.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <list>
#include <map>
#include <vector>

#include "codec.h"
#include "files.h"

namespace confd {

namespace {

using Clock = std::chrono::steady_clock;

struct Conn {
    dbcom::Fd fd;
    Channel channel;
    uid_t uid;
    std::string login;  // the peer's login name
    dbcom::FrameDecoder frames;
    dbcom::RequestAssembler assembler;
    bool assembling = false;  // fragments of a request have arrived, not its last
    std::string out;
    std::size_t out_off = 0;
    Clock::time_point last;

    Conn(dbcom::Fd f, Channel ch, uid_t u, std::string l, std::size_t max_request)
        : fd(std::move(f)), channel(ch), uid(u), login(std::move(l)), assembler(max_request), last(Clock::now())
    {
    }
    std::size_t queued() const { return out.size() - out_off; }
    // Part of a request is here and the rest is awaited.
    bool partial() const { return assembling || frames.buffered() > 0; }
};

std::string login_of(uid_t uid)
{
    static std::map<uid_t, std::string> cache;
    auto it = cache.find(uid);
    if (it != cache.end())
        return it->second;
    std::vector<char> buf(4096);
    passwd pw{};
    passwd* res = nullptr;
    std::string name;
    if (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &res) == 0 && res)
        name = res->pw_name;
    cache.emplace(uid, name);
    return name;
}

// The named user must be the peer itself; root may act for anyone. A
// request that names no user is the peer's own.
bool user_allowed(const Conn& c, const dbcom::Request& r)
{
    if (!r.user || r.user->type != dbcom::kSectionUser || c.uid == 0)
        return true;
    return !c.login.empty() && r.user->data == c.login;
}

class Loop {
public:
    Loop(Service& svc, dbcom::Fd g, dbcom::Fd s, const ServerLimits& lim)
        : svc_(svc), get_(std::move(g)), set_(std::move(s)), lim_(lim)
    {
    }
    int run();

private:
    void accept_all(int listener, Channel ch);
    bool on_readable(Conn& c);
    bool on_writable(Conn& c);
    void answer(Conn& c, const dbcom::Request& r);
    bool on_signal();

    Service& svc_;
    dbcom::Fd get_, set_, sig_;
    ServerLimits lim_;
    std::list<Conn> conns_;
};

void Loop::accept_all(int listener, Channel ch)
{
    for (;;) {
        int raw = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (raw < 0) {
            if (errno == EINTR)
                continue;
            return;  // EAGAIN, or a transient failure: the next poll retries
        }
        dbcom::Fd fd(raw);
        ucred cred{};
        socklen_t len = sizeof cred;
        if (conns_.size() >= lim_.max_clients || ::getsockopt(raw, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
            continue;  // closed at once
        conns_.emplace_back(std::move(fd), ch, cred.uid, login_of(cred.uid), lim_.max_request);
    }
}

void Loop::answer(Conn& c, const dbcom::Request& r)
{
    Reply reply;
    if (!user_allowed(c, r)) {
        lx::device_log("confd", "request refused: user does not match the connecting peer");
        reply = error_reply(dbcom::ErrorCode::unnamed);
    } else {
        reply = svc_.handle(c.channel, r.operation, r.text(), Peer{long(c.uid), c.login});
    }
    std::string framed = frame_reply(r.operation, reply.flags, r.transaction, std::move(reply.payload));
    if (c.queued() == 0)
        c.out = std::move(framed);
    else
        c.out += framed;
}

// False when the connection is to be closed.
bool Loop::on_readable(Conn& c)
{
    char buf[16384];
    for (int rounds = 0; rounds < 8 && c.queued() < lim_.max_queued; ++rounds) {
        ssize_t n = ::read(c.fd.get(), buf, sizeof buf);
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        if (n == 0)
            return false;
        c.last = Clock::now();
        c.frames.feed(dbcom::as_bytes(std::string_view(buf, std::size_t(n))));
        while (auto frame = c.frames.next()) {
            const auto st = c.assembler.add(*frame);
            if (st == dbcom::RequestAssembler::Status::malformed)
                return false;
            c.assembling = st == dbcom::RequestAssembler::Status::incomplete;
            if (!c.assembling)
                answer(c, c.assembler.take());
        }
        if (std::size_t(n) < sizeof buf)
            break;
    }
    return on_writable(c);
}

bool Loop::on_writable(Conn& c)
{
    while (c.queued() > 0) {
        ssize_t n = ::send(c.fd.get(), c.out.data() + c.out_off, c.queued(), MSG_NOSIGNAL);
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        c.out_off += std::size_t(n);
        c.last = Clock::now();
    }
    // A drained queue gives its memory back: a device has little of it, and
    // one long reply must not stay reserved for an idle connection.
    std::string().swap(c.out);
    c.out_off = 0;
    return true;
}

// False when the daemon is to stop.
bool Loop::on_signal()
{
    signalfd_siginfo si{};
    while (::read(sig_.get(), &si, sizeof si) == sizeof si) {
        if (si.ssi_signo == SIGHUP) {
            lx::device_log("confd", "reboot: unsaved changes dropped, configuration reloaded");
            svc_.boot();
            conns_.clear();
        } else {
            return false;
        }
    }
    return true;
}

int Loop::run()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    ::sigprocmask(SIG_BLOCK, &set, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    sig_ = dbcom::Fd(::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC));
    if (!sig_)
        return 1;

    std::vector<pollfd> fds;
    std::vector<Conn*> order;
    for (;;) {
        fds.clear();
        order.clear();
        fds.push_back({sig_.get(), POLLIN, 0});
        fds.push_back({get_.get(), POLLIN, 0});
        fds.push_back({set_.get(), POLLIN, 0});
        for (Conn& c : conns_) {
            short ev = c.queued() > 0 ? POLLOUT : 0;
            if (c.queued() < lim_.max_queued)
                ev |= POLLIN;
            fds.push_back({c.fd.get(), ev, 0});
            order.push_back(&c);
        }
        int n = ::poll(fds.data(), fds.size(), 1000);
        if (n < 0 && errno != EINTR)
            return 1;
        svc_.run_timers();
        if (fds[0].revents) {
            const std::size_t before = conns_.size();
            if (!on_signal())
                return 0;
            if (conns_.size() != before || order.size() != before)
                continue;  // rebooted: the descriptors polled are gone
        }
        std::vector<const Conn*> dead;
        const auto now = Clock::now();
        for (std::size_t i = 0; i < order.size(); ++i) {
            Conn& c = *order[i];
            const short re = fds[i + 3].revents;
            bool keep = true;
            if (re & (POLLIN | POLLHUP | POLLERR))
                keep = on_readable(c);
            else if (re & POLLOUT)
                keep = on_writable(c);
            const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(now - c.last).count();
            if (keep && ((c.partial() && quiet > lim_.stall_ms) || quiet > lim_.idle_ms))
                keep = false;
            if (!keep)
                dead.push_back(&c);
        }
        conns_.remove_if([&](const Conn& c) {
            for (const Conn* d : dead)
                if (d == &c)
                    return true;
            return false;
        });
        if (fds[1].revents & POLLIN)
            accept_all(get_.get(), Channel::get);
        if (fds[2].revents & POLLIN)
            accept_all(set_.get(), Channel::set);
    }
}

}  // namespace

namespace {

// Only a socket left by an earlier run is replaced: any other file at a
// socket path is somebody else's.
bool free_or_socket(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) != 0 || S_ISSOCK(st.st_mode);
}

bool serve_nonblocking(int fd)
{
    return ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) == 0;
}

}  // namespace

std::optional<dbcom::ServerSockets> open_listeners(const std::string& get_path, const std::string& set_path)
{
    if (!free_or_socket(get_path) || !free_or_socket(set_path))
        return std::nullopt;
    // The socket files are made by bind with the umask's mode: closed to
    // other users before anyone can connect.
    const mode_t old = ::umask(0117);
    auto s = dbcom::dbcom_register_server(get_path, set_path, dbcom::kUnixStream);
    ::umask(old);
    // Many clients may connect at once: a longer queue than the library's,
    // and accepts that never block the loop.
    if (!s || !serve_nonblocking(s->get.get()) || !serve_nonblocking(s->set.get()) ||
        ::listen(s->get.get(), 256) != 0 || ::listen(s->set.get(), 256) != 0)
        return std::nullopt;
    return s;
}

int serve(Service& svc, dbcom::Fd get_listener, dbcom::Fd set_listener, const ServerLimits& limits)
{
    Loop loop(svc, std::move(get_listener), std::move(set_listener), limits);
    return loop.run();
}

}  // namespace confd

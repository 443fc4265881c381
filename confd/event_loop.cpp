// Poll loop over the two listeners, a signalfd and the clients.
#include "event_loop.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
    bool assembling = false;    // fragments of a request have arrived, not its last
    std::size_t assembled = 0;  // bytes of those fragments
    std::string out;
    std::size_t out_off = 0;
    Clock::time_point last;
    std::size_t counted_unread = 0;  // this connection's share of the loop's total
    bool doomed = false;             // to be closed at the end of this round

    Conn(dbcom::Fd f, Channel ch, uid_t u, std::string l, std::size_t max_request)
        : fd(std::move(f)), channel(ch), uid(u), login(std::move(l)), assembler(max_request), last(Clock::now())
    {
    }
    std::size_t queued() const { return out.size() - out_off; }
    std::size_t unread() const { return frames.buffered() + assembled; }
    // Part of a request is here and the rest is awaited. Whole requests held
    // back while replies wait are the daemon's to answer, not the peer's to
    // finish.
    bool partial() const { return queued() == 0 && (assembling || frames.buffered() > 0); }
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

// Descriptors kept for the daemon's own use beside its clients: listeners,
// signals, the pid file, a save's temporary file, the log.
constexpr std::size_t kSpareDescriptors = 32;
// How long a connection must have been quiet to give its place to a newcomer.
constexpr auto kStalledFor = std::chrono::milliseconds(100);
constexpr auto kIdleFor = std::chrono::seconds(1);
// How long the listeners rest when no descriptor can be had.
constexpr auto kAcceptPause = std::chrono::seconds(1);

class Loop {
public:
    Loop(Service& svc, dbcom::Fd g, dbcom::Fd s, const ServerLimits& lim)
        : svc_(svc), get_(std::move(g)), set_(std::move(s)), lim_(lim)
    {
        rlimit rl{};
        if (::getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY)
            lim_.max_clients = std::min<std::size_t>(
                lim_.max_clients, rl.rlim_cur > kSpareDescriptors * 2 ? rl.rlim_cur - kSpareDescriptors
                                                                      : rl.rlim_cur / 2);
    }
    int run();

private:
    void accept_all(int listener, Channel ch);
    bool make_room(Clock::time_point now);
    bool on_readable(Conn& c);
    bool on_writable(Conn& c);
    bool answer_waiting(Conn& c);
    bool may_answer(const Conn& c) const;
    void answer(Conn& c, const dbcom::Request& r);
    void recount(Conn& c);
    void keep_unread_in_budget();
    void close_doomed();
    bool on_signal();

    Service& svc_;
    dbcom::Fd get_, set_, sig_;
    ServerLimits lim_;
    std::list<Conn> conns_;
    std::size_t live_ = 0;  // connections not doomed
    std::size_t queued_total_ = 0;
    std::size_t unread_total_ = 0;
    std::optional<Clock::time_point> resting_until_;  // listeners not polled until then
};

void Loop::accept_all(int listener, Channel ch)
{
    for (;;) {
        int raw = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        const auto now = Clock::now();
        if (raw < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EMFILE || errno == ENFILE) {
                // The pending connection keeps the listener readable: polled
                // again at once, it would spin the loop. A connection given up
                // frees its descriptor at the end of this round.
                make_room(now);
                resting_until_ = now + kAcceptPause;
            }
            return;  // EAGAIN, or a transient failure: the next poll retries
        }
        dbcom::Fd fd(raw);
        ucred cred{};
        socklen_t len = sizeof cred;
        // Full of busy clients: the newcomer is told at once, not left waiting.
        if ((live_ >= lim_.max_clients && !make_room(now)) ||
            ::getsockopt(raw, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
            continue;  // closed at once
        conns_.emplace_back(std::move(fd), ch, cred.uid, login_of(cred.uid), lim_.max_request);
        ++live_;
    }
}

// Dooms the connection that has stalled mid-frame longest, else the one idle
// longest; false when every connection is busy.
bool Loop::make_room(Clock::time_point now)
{
    Conn* stalled = nullptr;
    Conn* idle = nullptr;
    for (Conn& c : conns_) {
        if (c.doomed)
            continue;
        // Idle includes a peer that has not read its replies for as long.
        if (c.partial()) {
            if (now - c.last >= kStalledFor && (!stalled || c.last < stalled->last))
                stalled = &c;
        } else if (now - c.last >= kIdleFor && (!idle || c.last < idle->last)) {
            idle = &c;
        }
    }
    Conn* victim = stalled ? stalled : idle;
    if (!victim)
        return false;
    victim->doomed = true;
    --live_;
    return true;
}

bool Loop::may_answer(const Conn& c) const
{
    return c.queued() == 0 || (c.queued() < lim_.max_queued && queued_total_ < lim_.queued_budget);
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
    queued_total_ += framed.size();
    if (c.queued() == 0) {
        c.out = std::move(framed);
        c.out_off = 0;
    } else {
        c.out += framed;
    }
}

// Answers the requests that have arrived whole, for as long as the replies
// waiting allow. False when the stream is malformed.
bool Loop::answer_waiting(Conn& c)
{
    while (may_answer(c)) {
        auto frame = c.frames.next();
        if (!frame)
            break;
        const auto st = c.assembler.add(*frame);
        if (st == dbcom::RequestAssembler::Status::malformed)
            return false;
        c.assembling = st == dbcom::RequestAssembler::Status::incomplete;
        if (c.assembling) {
            c.assembled += frame->size();
        } else {
            c.assembled = 0;
            answer(c, c.assembler.take());
        }
    }
    recount(c);
    return true;
}

void Loop::recount(Conn& c)
{
    // A buffer that once held a long request is not kept for a short one.
    if (c.frames.buffered() == 0)
        c.frames = dbcom::FrameDecoder{};
    unread_total_ += c.unread();
    unread_total_ -= c.counted_unread;
    c.counted_unread = c.unread();
}

// Requests held back are bounded over all connections: past the budget the
// connection holding the most is closed, which is one that sends without
// reading its replies or drips out a long request.
void Loop::keep_unread_in_budget()
{
    while (unread_total_ > lim_.unread_budget) {
        Conn* most = nullptr;
        for (Conn& c : conns_)
            if (!c.doomed && c.counted_unread > 0 && (!most || c.counted_unread > most->counted_unread))
                most = &c;
        if (!most)
            return;
        most->doomed = true;
        --live_;
        unread_total_ -= most->counted_unread;
        most->counted_unread = 0;
    }
}

// False when the connection is to be closed.
bool Loop::on_readable(Conn& c)
{
    char buf[16384];
    for (int rounds = 0; rounds < 8 && c.frames.buffered() < lim_.max_unread; ++rounds) {
        const std::size_t want = std::min(sizeof buf, lim_.max_unread - c.frames.buffered());
        ssize_t n = ::read(c.fd.get(), buf, want);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                break;
            return false;
        }
        if (n == 0)
            return false;
        c.last = Clock::now();
        c.frames.feed(dbcom::as_bytes(std::string_view(buf, std::size_t(n))));
        if (!answer_waiting(c))
            return false;
        if (std::size_t(n) < want)
            break;
    }
    return on_writable(c);
}

bool Loop::on_writable(Conn& c)
{
    for (;;) {
        while (c.queued() > 0) {
            ssize_t n = ::send(c.fd.get(), c.out.data() + c.out_off, c.queued(), MSG_NOSIGNAL);
            if (n < 0)
                return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
            c.out_off += std::size_t(n);
            queued_total_ -= std::size_t(n);
            c.last = Clock::now();
        }
        // A drained queue gives its memory back: a device has little of it, and
        // one long reply must not stay reserved for an idle connection.
        std::string().swap(c.out);
        c.out_off = 0;
        // Requests held back while replies waited are answered now: their
        // peer may have nothing more to send.
        if (c.frames.buffered() == 0)
            return true;
        if (!answer_waiting(c))
            return false;
        if (c.queued() == 0)
            return true;
    }
}

void Loop::close_doomed()
{
    const std::size_t before = conns_.size();
    conns_.remove_if([&](const Conn& c) {
        if (!c.doomed)
            return false;
        queued_total_ -= c.queued();
        unread_total_ -= c.counted_unread;
        return true;
    });
    // Descriptors were freed: a resting listener may take newcomers again.
    if (conns_.size() < before)
        resting_until_.reset();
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
            live_ = queued_total_ = unread_total_ = 0;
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
        int timeout = 1000;
        if (const auto due = svc_.history_due_ms())
            timeout = int(std::min<long>(*due, timeout));
        if (resting_until_) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*resting_until_ - Clock::now()).count();
            if (left <= 0)
                resting_until_.reset();
            else
                timeout = int(std::min<long long>(left, timeout));
        }
        // A negative descriptor is skipped by poll: a resting listener.
        fds.push_back({sig_.get(), POLLIN, 0});
        fds.push_back({resting_until_ ? -1 : get_.get(), POLLIN, 0});
        fds.push_back({resting_until_ ? -1 : set_.get(), POLLIN, 0});
        for (Conn& c : conns_) {
            short ev = c.queued() > 0 ? POLLOUT : 0;
            if (c.frames.buffered() < lim_.max_unread)
                ev |= POLLIN;
            fds.push_back({c.fd.get(), ev, 0});
            order.push_back(&c);
        }
        int n = ::poll(fds.data(), fds.size(), timeout);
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
        const auto now = Clock::now();
        for (std::size_t i = 0; i < order.size(); ++i) {
            Conn& c = *order[i];
            if (c.doomed)
                continue;
            const short re = fds[i + 3].revents;
            bool keep = true;
            if (re & (POLLIN | POLLHUP | POLLERR))
                keep = on_readable(c);
            else if (re & POLLOUT)
                keep = on_writable(c);
            const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(now - c.last).count();
            if (keep && ((c.partial() && quiet > lim_.stall_ms) || quiet > lim_.idle_ms))
                keep = false;
            if (!keep && !c.doomed) {
                c.doomed = true;
                --live_;
            }
            keep_unread_in_budget();
        }
        if (fds[1].revents & POLLIN)
            accept_all(get_.get(), Channel::get);
        if (fds[2].revents & POLLIN)
            accept_all(set_.get(), Channel::set);
        close_doomed();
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
        ::listen(s->get.get(), SOMAXCONN) != 0 || ::listen(s->set.get(), SOMAXCONN) != 0)
        return std::nullopt;
    return s;
}

std::size_t raise_descriptor_limit()
{
    rlimit rl{};
    if (::getrlimit(RLIMIT_NOFILE, &rl) != 0)
        return 0;
    if (rl.rlim_cur < rl.rlim_max) {
        rlimit want = rl;
        want.rlim_cur = rl.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &want) == 0)
            rl = want;
    }
    return std::size_t(rl.rlim_cur);
}

int serve(Service& svc, dbcom::Fd get_listener, dbcom::Fd set_listener, const ServerLimits& limits)
{
    Loop loop(svc, std::move(get_listener), std::move(set_listener), limits);
    return loop.run();
}

}  // namespace confd

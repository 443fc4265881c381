// The store handle, its two channels and one transaction: connect on first
// use, send every request fragment, gather reply fragments under a wait, and
// reconnect once when the daemon dropped a kept-open connection.
//
// Reply bytes come from the daemon and are untrusted: the codec checks their
// lengths. Nothing here prints; every failure is appended to the caller's
// error text.
#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <pwd.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "device_root.h"
#include "handle.h"

namespace dbcom {

namespace {

std::string sys_error() { return std::strerror(errno); }

bool valid_user_name(std::string_view name)
{
    for (unsigned char c : name)
        if (!std::isalnum(c) && c != '_' && c != ':')
            return false;
    return true;
}

std::string login_name()
{
    passwd pw{};
    passwd* found = nullptr;
    char buf[1024];
    if (::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &found) != 0 || !found) {
        std::fprintf(stderr, "Error: Couldn't get the user ID\n");
        return {};
    }
    return found->pw_name;
}

// Fills one channel's server address from its name; false when missing.
bool set_server(Channel& ch, std::string_view name, int protocol, std::string_view fallback)
{
    if (protocol == kUnixStream || protocol == kUnixDatagram) {
        ch.server_name = name.empty() ? lx::device_path(fallback) : std::string(name);
        ch.server = make_sockaddr_un(ch.server_name);
        return true;
    }
    if (name.empty())
        return false;
    ch.server_name = name;
    ServName sn = dbcom_parse_servname(name);
    ch.server = make_sockaddr_inet_from_name(sn.host, sn.port);
    return ch.server.has_value();
}

// The host name of an IPv4 server address, for the connect message.
std::string host_of(const std::optional<SockAddr>& addr)
{
    char host[NI_MAXHOST];
    if (addr && ::getnameinfo(addr->get(), addr->len, host, sizeof host, nullptr, 0,
                              NI_NAMEREQD) == 0)
        return host;
    return "unknown";
}

int connect_stream(Channel& ch, int protocol, ChannelId which, std::chrono::milliseconds wait,
                   std::string& err)
{
    bool unix_domain = protocol == kUnixStream;
    Fd fd = unix_domain ? make_unix_domain_stream_client() : make_inet_domain_stream_client();
    if (!fd) {
        err += unix_domain                ? "Couldn't make unix domain socket: "
               : which == ChannelId::set ? "Couldn't make inet socket: "
                                         : "Couldn't make inet domain socket: ";
        err += sys_error() + "\n";
        return 1;
    }
    int rc;
    if (!ch.server) {
        errno = unix_domain ? ENAMETOOLONG : EADDRNOTAVAIL;
        rc = -1;
    } else {
        rc = ::connect(fd.get(), ch.server->get(), ch.server->len);
    }
    if (rc != 0) {
        std::string cause = sys_error();
        err += "Couldn't connect to " + (unix_domain ? ch.server_name : host_of(ch.server)) +
               ":  " + cause + "\n";
        return 1;
    }
    // Every read of a reply waits at most the reply wait.
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(wait).count();
    timeval tv{time_t(us / 1000000), suseconds_t(us % 1000000)};
    ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ch.fd = std::move(fd);
    ch.in = FrameDecoder();
    ch.state = ChannelState::open;
    return 0;
}

int bind_datagram(Channel& ch, int protocol, ChannelId which)
{
    if (protocol == kUnixDatagram) {
        ch.reply_path = lx::device_path(which == ChannelId::set ? "/tmp/dls_" : "/tmp/dlg_") +
                        std::to_string(::getpid());
        ch.fd = bind_unix_domain(ch.reply_path);
    } else {
        // No reply address is configured: any local port will do, as the
        // server answers the address a request came from.
        ch.fd = bind_inet_domain(make_sockaddr_inet(htonl(INADDR_ANY), 0));
    }
    if (!ch.fd)
        return 1;
    ch.state = ChannelState::open;
    return 0;
}

// Sends one fragment. EPIPE and ECONNRESET mean the daemon closed a kept
// connection; they come back as `dropped` so that the caller may reconnect.
enum class SendResult { ok, dropped, failed };

SendResult send_fragment(Handle& h, Channel& ch, const Bytes& message, std::string& err)
{
    if (is_datagram(h.protocol)) {
        ssize_t n = ch.server ? ::sendto(ch.fd.get(), message.data(), message.size(),
                                         MSG_NOSIGNAL, ch.server->get(), ch.server->len)
                              : -1;
        if (n == ssize_t(message.size()))
            return SendResult::ok;
        err += "Error in write:  " + sys_error() + "\n";
        return SendResult::failed;
    }
    if (write_all(ch.fd.get(), message))
        return SendResult::ok;
    if (errno == EPIPE || errno == ECONNRESET)
        return SendResult::dropped;
    err += "Error in write: " + sys_error() + "\n";
    return SendResult::failed;
}

// Sends every fragment of the request. After a dropped connection the whole
// request goes again, once, from its first fragment on a new connection, so
// the daemon never sees a continuation without its start.
bool send_request(Handle& h, ChannelId which, std::uint8_t op, std::uint16_t flags,
                  std::string_view payload, std::string& err)
{
    Channel& ch = h.channel(which);
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::string_view rest = payload;
        SendResult r = SendResult::ok;
        do {
            auto f = dbcom_build_request(h.user, h.address, op, flags, 0, 0, rest);
            if (!f) {
                err += "dbcom_do_transaction: Unable to build request message.\n";
                return false;
            }
            r = send_fragment(h, ch, f->message, err);
            rest.remove_prefix(f->piece);
        } while (r == SendResult::ok && !rest.empty());
        if (r != SendResult::dropped)
            return r == SendResult::ok;
        dbcom_close_channel(&h, which);
        if (attempt == 0 && dbcom_connect(&h, which, err) != 0)
            return false;
    }
    err += "Error in write: " + std::string(std::strerror(EPIPE)) + "\n";
    return false;
}

// Waits for the descriptor to become readable: 1, 0 on time-out, -1.
int wait_readable(int fd, std::chrono::milliseconds wait)
{
    pollfd p{fd, POLLIN, 0};
    for (;;) {
        int n = ::poll(&p, 1, int(std::min<std::chrono::milliseconds::rep>(wait.count(), INT32_MAX)));
        if (n < 0 && errno == EINTR)  // a signal is not the reply: wait again
            continue;
        return n < 0 ? -1 : n > 0;
    }
}

enum class Arrival { message, timeout, closed, error };

// The next whole reply message on a channel. Streams read whatever has
// arrived into the channel's frame decoder (one read per arrival), waiting
// at most the reply wait through the socket's receive time-out; datagrams
// wait, then take one datagram.
Arrival next_message(Handle& h, Channel& ch, ByteView& message)
{
    static thread_local Bytes buf(kMaxMessage);
    if (!is_stream(h.protocol)) {
        int w = wait_readable(ch.fd.get(), h.reply_wait);
        if (w <= 0)
            return w == 0 ? Arrival::timeout : Arrival::error;
        int got = dbcom_recv_message(ch.fd.get(), h.protocol, buf);
        message = buf;
        return got < 0 ? Arrival::error : got == 0 ? Arrival::closed : Arrival::message;
    }
    for (;;) {
        if (auto m = ch.in.next()) {
            message = *m;
            return Arrival::message;
        }
        buf.resize(kMaxMessage);  // after a datagram; otherwise no change
        ssize_t n = ::read(ch.fd.get(), buf.data(), buf.size());
        if (n < 0 && errno == EINTR)  // a signal is not the reply: wait again
            continue;
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK ? Arrival::timeout : Arrival::error;
        if (n == 0)
            return Arrival::closed;
        ch.in.feed(ByteView(buf).first(std::size_t(n)));
    }
}

// The payload of a reply as text: a NUL ends it.
std::string_view text_of(std::string_view payload) { return payload.substr(0, payload.find('\0')); }

// Gathers reply fragments for `op`; false when the exchange failed.
bool receive_reply(Handle& h, Channel& ch, std::uint8_t op, std::string& result, std::string& err)
{
    bool ok = true;
    for (;;) {
        ByteView message;
        switch (next_message(h, ch, message)) {
        case Arrival::timeout:
            err += "Timeout waiting for response from database server.\n";
            return false;
        case Arrival::error:
            err += "Error receiving transaction response: " + sys_error() + ".\n";
            return false;
        case Arrival::closed:
            err += "dbcom_do_transaction: connection closed during operation\n";
            return false;
        case Arrival::message:
            break;
        }
        auto reply = dbcom_parse_response(message);
        if (!reply || reply->header.operation != op || reply->header.transaction != 0)
            continue;  // not the answer to this request
        if (reply->header.flags & kFlagDiagnostic) {
            err += text_of(reply->payload);
            if (reply->header.flags & kFlagFailed)
                ok = false;
        } else {
            result += text_of(reply->payload);
        }
        if (!(reply->header.flags & kFlagMore))
            return ok;
    }
}

}  // namespace

void HandleDeleter::operator()(Handle* h) const
{
    if (!h)
        return;
    dbcom_disconnect(h);
    delete h;
}

HandlePtr dbcom_init(std::string_view get_name, std::string_view set_name, int protocol,
                     std::chrono::milliseconds reply_wait)
{
    if (protocol < kUnixStream || protocol > kInetDatagram) {
        std::fprintf(stderr, "Unknown protocol used.\n");
        return nullptr;
    }
    HandlePtr h(new Handle);
    h->protocol = protocol;
    h->reply_wait = reply_wait;
    bool set_ok = set_server(h->set, set_name, protocol, "/tmp/confd_set");
    bool get_ok = set_server(h->get, get_name, protocol, "/tmp/confd_get");
    if (!set_ok)
        std::fprintf(stderr, "Null set server names\n");
    if (!get_ok)
        std::fprintf(stderr, "Null get server names\n");
    if (!set_ok || !get_ok)
        return nullptr;
    h->user = login_name();
    return h;
}

HandlePtr dbcom_init_default() { return dbcom_init({}, {}, kUnixStream); }

void dbcom_shutdown(HandlePtr& h) { h.reset(); }

int dbcom_set_user(Handle* h, std::string_view name)
{
    if (!h)
        return 1;
    h->user.clear();
    if (name.size() >= 101 || !valid_user_name(name))
        return 1;
    h->user = name;
    return 0;
}

int dbcom_set_address(Handle* h, std::string_view address)
{
    if (!h)
        return 1;
    h->address.clear();
    in_addr a;
    if (::inet_pton(AF_INET, std::string(address).c_str(), &a) != 1)
        return 1;
    h->address = address;
    return 0;
}

int dbcom_connect(Handle* h, ChannelId which, std::string& err)
{
    Channel& ch = h->channel(which);
    switch (h->protocol) {
    case kUnixStream:
    case kInetStream:
        return connect_stream(ch, h->protocol, which, h->reply_wait, err);
    case kUnixDatagram:
    case kInetDatagram:
        return bind_datagram(ch, h->protocol, which);
    default:
        return 0;
    }
}

void dbcom_close_channel(Handle* h, ChannelId which)
{
    Channel& ch = h->channel(which);
    if (ch.state != ChannelState::open)
        return;
    ch.fd.reset();
    ch.in = FrameDecoder();
    ch.state = ChannelState::closed;
    if (h->protocol == kUnixDatagram && !ch.reply_path.empty())
        ::unlink(ch.reply_path.c_str());
}

int dbcom_do_transaction(Handle* h, std::uint8_t operation, std::uint16_t flags,
                         std::string_view payload, std::string& result, std::string& err)
{
    ChannelId which = (operation == kOpSet || operation == kOpSave) ? ChannelId::set
                                                                    : ChannelId::get;
    Channel& ch = h->channel(which);
    if (ch.state != ChannelState::open && dbcom_connect(h, which, err) != 0)
        return 1;
    if (send_request(*h, which, operation, flags, payload, err) &&
        receive_reply(*h, ch, operation, result, err))
        return 0;
    result.clear();
    dbcom_close_channel(h, which);
    return 1;
}

void dbcom_disconnect(Handle* h)
{
    if (!h)
        return;
    dbcom_close_channel(h, ChannelId::set);
    dbcom_close_channel(h, ChannelId::get);
}

}  // namespace dbcom

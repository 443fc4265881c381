// Calls broken by signals. A handler installed without SA_RESTART makes a
// blocked read, write, poll, lock or wait return EINTR; the library takes
// that as "again", so every call here must complete as if nothing happened
// while a second thread keeps signalling the caller.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "dbcom.h"
#include "harness.h"
#include "loopback.h"
#include "sockets.h"

namespace {

using namespace std::chrono_literals;
using namespace dbcom;

// A device root with the encryption tool and its key; the library resolves
// its device paths once, so the root is named before anything else runs.
const lxtest::TempRoot& device()
{
    static const lxtest::TempRoot root;
    return root;
}
[[maybe_unused]] const bool kRootNamed = ::setenv("LUMBRIX_ROOT", device().path().c_str(), 1) == 0;

std::atomic<int> caught{0};
extern "C" void count_signal(int)
{
    caught.fetch_add(1, std::memory_order_relaxed);
}

// Signals the thread that made it every 200 microseconds until it goes; the
// handler does nothing and asks for no restart. The handler stays installed
// afterwards, so that a signal still on its way finds it.
class Interrupter {
public:
    Interrupter() : target_(::pthread_self())
    {
        struct sigaction sa {};
        sa.sa_handler = count_signal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = 0;  // no SA_RESTART: a blocked call returns EINTR
        ::sigaction(SIGUSR1, &sa, nullptr);
        caught = 0;
        thread_ = std::thread([this] {
            while (!stop_) {
                ::pthread_kill(target_, SIGUSR1);
                std::this_thread::sleep_for(200us);
            }
        });
    }
    ~Interrupter()
    {
        stop_ = true;
        thread_.join();
    }
    Interrupter(const Interrupter&) = delete;
    Interrupter& operator=(const Interrupter&) = delete;

    // Signals handled so far: more than none, or the test proved nothing.
    static int count() { return caught; }

private:
    pthread_t target_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

std::string pattern(std::size_t n)
{
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = char('a' + (i * 7 + i / 251) % 26);
    return s;
}

struct SocketPair {
    explicit SocketPair(int type) { EXPECT_EQ(::socketpair(AF_UNIX, type | SOCK_CLOEXEC, 0, fd), 0); }
    ~SocketPair()
    {
        ::close(fd[0]);
        ::close(fd[1]);
    }
    int fd[2] = {-1, -1};
};

TEST(Interrupted, AWriteBlockedOnASlowReaderSendsEverythingInOrder)
{
    SocketPair s(SOCK_STREAM);
    const std::string sent = pattern(2 << 20);  // far beyond the socket's buffer
    std::string received;
    std::thread reader([&] {
        std::this_thread::sleep_for(30ms);
        char buf[4096];
        while (received.size() < sent.size()) {
            const ssize_t n = ::read(s.fd[1], buf, sizeof buf);
            if (n <= 0)
                break;
            received.append(buf, std::size_t(n));
            if (received.size() % (256 << 10) < sizeof buf)
                std::this_thread::sleep_for(2ms);
        }
    });
    bool ok;
    {
        Interrupter signals;
        ok = write_all(s.fd[0], as_bytes(sent));
        EXPECT_GT(Interrupter::count(), 0);
    }
    ::shutdown(s.fd[0], SHUT_WR);  // a write that gave up must not leave the reader waiting
    reader.join();
    EXPECT_TRUE(ok) << std::strerror(errno);
    EXPECT_EQ(received.size(), sent.size());
    EXPECT_TRUE(received == sent);
}

TEST(Interrupted, AMessageArrivingInPiecesIsReadWhole)
{
    const auto f = dbcom_build_request("user", "", kOpGet, 0, 0, 7, pattern(60000));
    ASSERT_TRUE(f);
    const std::string wire(reinterpret_cast<const char*>(f->message.data()), f->message.size());
    for (int type : {SOCK_STREAM, SOCK_DGRAM}) {
        SCOPED_TRACE(type == SOCK_STREAM ? "stream" : "datagram");
        SocketPair s(type);
        if (type == SOCK_DGRAM) {
            const int size = 1 << 17;
            ::setsockopt(s.fd[0], SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
            ::setsockopt(s.fd[1], SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        }
        // The header, then the body in two parts, each after a pause in
        // which the reader is blocked and signalled.
        std::thread writer([&] {
            std::this_thread::sleep_for(20ms);
            if (type == SOCK_DGRAM) {
                EXPECT_EQ(::send(s.fd[1], wire.data(), wire.size(), 0), ssize_t(wire.size()));
                return;
            }
            const std::size_t cuts[] = {0, 5, 12, 30000, wire.size()};
            for (std::size_t i = 0; i + 1 < std::size(cuts); ++i) {
                EXPECT_TRUE(
                    write_all(s.fd[1], as_bytes(std::string_view(wire).substr(cuts[i], cuts[i + 1] - cuts[i]))));
                std::this_thread::sleep_for(15ms);
            }
        });
        Bytes message;
        int got;
        {
            Interrupter signals;
            got = dbcom_recv_message(s.fd[0], type == SOCK_STREAM ? kUnixStream : kUnixDatagram, message);
            EXPECT_GT(Interrupter::count(), 0);
        }
        writer.join();
        EXPECT_EQ(got, 1);
        EXPECT_TRUE(as_text(message) == wire);
    }
}

TEST(Interrupted, ARequestWaitsOutSignalsUntilItsLateReply)
{
    for (int protocol : {1, 2}) {
        SCOPED_TRACE(protocol);
        storetest::LoopbackServer srv(protocol, [](const Request& r) {
            std::this_thread::sleep_for(60ms);
            return storetest::echo_value(r, "Lumbrix");
        });
        HandlePtr h = dbcom_init(srv.get_name(), srv.set_name(), protocol);
        ASSERT_TRUE(h);
        std::string value, err;
        int status;
        {
            Interrupter signals;
            status = dbcom_get_one(h.get(), "system:basicSettings:apName", value, err);
            EXPECT_GT(Interrupter::count(), 0);
        }
        EXPECT_EQ(status, 0) << err;
        EXPECT_EQ(value, "Lumbrix");
        EXPECT_EQ(err, "");
    }
}

// The exchange file's lock is held elsewhere for a while, then the tool runs:
// the caller waits through signals for both.
TEST(Interrupted, SecretsGoThroughTheToolWhileTheCallerIsSignalled)
{
    const int other = ::open(device().file("tmp/enc_dec.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    std::thread holder([&] {
        std::this_thread::sleep_for(50ms);
        ::flock(other, LOCK_UN);
    });
    std::string sealed, opened;
    {
        Interrupter signals;
        const auto start = std::chrono::steady_clock::now();
        sealed = db_encrypt("Wr1te me");
        EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms) << "the lock did not hold the caller";
        opened = db_decrypt(sealed);
        EXPECT_GT(Interrupter::count(), 0);
    }
    holder.join();
    ::close(other);
    EXPECT_NE(sealed, "");
    EXPECT_NE(sealed, "Wr1te me");
    EXPECT_EQ(opened, "Wr1te me");
}

}  // namespace

// The real daemon under more than its share: clients that send without
// reading, more connections than a process is given descriptors for by
// default, and a daemon out of descriptors with connections still arriving.
// Each test starts its own daemon: its limits are what is tested.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "codec.h"
#include "fd.h"
#include "harness.h"
#include "raw_client.h"

namespace {

using namespace confdtest;
using lxtest::Daemon;
using lxtest::TempRoot;

constexpr long kPeakBoundKb = 16 * 1024;
// Under the address sanitizer the daemon's memory is mostly the sanitizer's.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryMeasured = false;
#else
constexpr bool kMemoryMeasured = true;
#endif

void raise_own_descriptor_limit()
{
    rlimit rl{};
    ::getrlimit(RLIMIT_NOFILE, &rl);
    rl.rlim_cur = rl.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &rl);
}

bool set_blocking(int fd, bool blocking)
{
    const int fl = ::fcntl(fd, F_GETFL);
    return ::fcntl(fd, F_SETFL, blocking ? fl & ~O_NONBLOCK : fl | O_NONBLOCK) == 0;
}

// Sends `req` over and over without reading, until the socket takes no more
// for a while or `most` are out; the number of requests begun. A request cut
// short is finished by a thread once the caller starts reading.
struct Flood {
    std::size_t begun = 0;
    std::string rest;  // the unsent tail of the last one begun
};

Flood flood(int fd, const std::string& req, std::size_t most)
{
    Flood f;
    set_blocking(fd, false);
    while (f.begun < most) {
        ssize_t n = ::send(fd, req.data(), req.size(), MSG_NOSIGNAL);
        if (n < 0) {
            pollfd p{fd, POLLOUT, 0};
            if (errno == EAGAIN && ::poll(&p, 1, 100) > 0)
                continue;
            break;
        }
        ++f.begun;
        if (std::size_t(n) < req.size()) {
            f.rest = req.substr(std::size_t(n));
            break;
        }
    }
    set_blocking(fd, true);
    return f;
}

// Reads `count` replies; how many were whole, successful answers to `op`.
std::size_t read_answers(int fd, std::uint8_t op, std::size_t count)
{
    std::size_t good = 0;
    for (std::size_t i = 0; i < count; ++i) {
        auto r = read_response(fd, 10000);
        if (!r)
            break;
        good += r->first.operation == op && (r->first.flags & dbcom::kFlagFailed) == 0;
    }
    return good;
}

TEST(Overload, RepliesLeftUnreadAreCappedAndEveryRequestIsStillAnswered)
{
    TempRoot root;
    Daemon d(root);
    // Each asks for the whole configuration: a long reply for a short request.
    const std::string req = request_bytes(dbcom::kOpIterate, "system\n");
    std::vector<dbcom::Fd> conns;
    std::vector<Flood> sent;
    for (int i = 0; i < 10; ++i) {
        conns.push_back(raw_connect(root.file("tmp/confd_get")));
        ASSERT_TRUE(conns.back());
        sent.push_back(flood(conns.back().get(), req, 600));
        // Enough requests at once for the old fault to show in the memory.
        ASSERT_GT(sent.back().begun, kMemoryMeasured ? 300u : 0u) << "the daemon read too little to be tested";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (kMemoryMeasured) {
        EXPECT_LE(peak_kb(d.pid()), kPeakBoundKb);
    }

    // Nothing was dropped: once read, every request is answered in turn.
    for (std::size_t i = 0; i < conns.size(); ++i) {
        SCOPED_TRACE("client " + std::to_string(i));
        std::thread finish([&] {
            if (!sent[i].rest.empty())
                ::send(conns[i].get(), sent[i].rest.data(), sent[i].rest.size(), MSG_NOSIGNAL);
        });
        EXPECT_EQ(read_answers(conns[i].get(), dbcom::kOpIterate, sent[i].begun), sent[i].begun);
        finish.join();
    }
    if (kMemoryMeasured) {
        EXPECT_LE(peak_kb(d.pid()), kPeakBoundKb);
    }
}

// A thousand shells hold two connections each, all at once.
TEST(Overload, TwoThousandConnectionsAreServedTogether)
{
    raise_own_descriptor_limit();
    TempRoot root;
    Daemon d(root);
    const std::string get = request_bytes(dbcom::kOpGet, "system:basicSettings:apName\n");
    const std::string set = request_bytes(dbcom::kOpSet, "system:basicSettings:apName Lumbrix\n");
    std::vector<dbcom::Fd> conns;
    for (int i = 0; i < 2000; ++i) {
        conns.push_back(raw_connect(root.file(i % 2 ? "tmp/confd_set" : "tmp/confd_get")));
        ASSERT_TRUE(conns.back()) << i;
    }
    for (std::size_t i = 0; i < conns.size(); ++i) {
        const std::string& r = i % 2 ? set : get;
        ASSERT_EQ(::send(conns[i].get(), r.data(), r.size(), MSG_NOSIGNAL), ssize_t(r.size())) << i;
    }
    std::size_t served = 0;
    for (std::size_t i = 0; i < conns.size(); ++i)
        served += read_answers(conns[i].get(), i % 2 ? dbcom::kOpSet : dbcom::kOpGet, 1);
    EXPECT_EQ(served, conns.size());
}

// The daemon started with few descriptors, some of them taken by files it
// inherited: it runs out of descriptors before it reaches its own count.
pid_t start_confd_short_of_descriptors(const TempRoot& root, rlim_t limit, int inherited)
{
    pid_t pid = ::fork();
    if (pid == 0) {
        rlimit rl{limit, limit};
        ::setrlimit(RLIMIT_NOFILE, &rl);
        for (int i = 0; i < inherited; ++i)
            ::open("/dev/null", O_RDONLY);
        ::setenv("LUMBRIX_ROOT", root.path().c_str(), 1);
        ::execl(lxtest::bin("confd").c_str(), "confd", nullptr);
        _exit(127);
    }
    for (int i = 0; i < 400 && !raw_connect(root.file("tmp/confd_set")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return pid;
}

TEST(Overload, OutOfDescriptorsTheDaemonRestsAndHostileConnectionsGiveWay)
{
    const std::string req = request_bytes(dbcom::kOpGet, "system:basicSettings:apName\n");
    struct Case {
        const char* why;
        std::string opening;  // what each crowding connection sends
    } cases[] = {
        {"stalled mid-frame", req.substr(0, 7)},
        {"connected and silent", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TempRoot root;
        const pid_t pid = start_confd_short_of_descriptors(root, 64, 40);
        std::vector<dbcom::Fd> crowd;
        for (int i = 0; i < 60; ++i) {
            crowd.push_back(raw_connect(root.file("tmp/confd_get")));
            ASSERT_TRUE(crowd.back()) << i;
            ::send(crowd.back().get(), c.opening.data(), c.opening.size(), MSG_NOSIGNAL);
        }
        // Connections still wait to be accepted: no CPU goes on them.
        const long before = cpu_ticks(pid);
        std::this_thread::sleep_for(std::chrono::seconds(2));
        EXPECT_LT(cpu_ticks(pid) - before, ::sysconf(_SC_CLK_TCK) / 4) << "the daemon spun";

        // A client that sends whole requests is served while the crowd stays.
        dbcom::Fd fresh = raw_connect(root.file("tmp/confd_get"));
        ASSERT_TRUE(fresh);
        ASSERT_EQ(::send(fresh.get(), req.data(), req.size(), MSG_NOSIGNAL), ssize_t(req.size()));
        EXPECT_EQ(read_answers(fresh.get(), dbcom::kOpGet, 1), 1u);
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
}

}  // namespace

// A thousand shells' worth of connections (two each, held open throughout)
// beside a hundred hostile ones: every request of a well-behaved client is
// served, and the daemon's peak memory stays within its bound.
//
// Long form: LX_LOAD_SHELLS=1000 LX_LOAD_HOSTILE=100 LX_LOAD_ROUNDS=20
// build/bin/confd_load_tests (the defaults are what CI runs). Prints one line
// of figures: "clients=N hostile=H failed=F peak_kb=P".
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "codec.h"
#include "dbcom.h"
#include "fd.h"
#include "harness.h"
#include "raw_client.h"

namespace {

using namespace confdtest;
using lxtest::Daemon;
using lxtest::TempRoot;

// The daemon's stated bound on its resident memory.
constexpr long kPeakBoundKb = 16 * 1024;

long env_or(const char* name, long fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? std::atol(v) : fallback;
}

// Sends what the socket takes without waiting: a hostile peer never blocks.
void send_some(int fd, const std::string& bytes)
{
    ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

// The hostile peers, each kind a fifth of them, kept up until `stop`.
class Hostile {
public:
    Hostile(const TempRoot& root, int count) : root_(root), count_(count) {}

    void run(const std::atomic<bool>& stop)
    {
        const std::string get = request_bytes(dbcom::kOpGet, "system:basicSettings:apName\n");
        const std::string whole = request_bytes(dbcom::kOpIterate, "system\n");
        // A request whose fragments say more follows, and the last never comes.
        std::string fragment = get;
        fragment[2] = char(std::uint8_t(fragment[2]) | 0x10);  // the "more" flag, high byte of the flags
        std::string big = request_bytes(dbcom::kOpGet, std::string(60000, 'x'));
        big[2] = char(std::uint8_t(big[2]) | 0x10);
        std::mt19937 rng(7);
        std::string garbage(4096, '\0');

        std::vector<dbcom::Fd> conns(static_cast<std::size_t>(count_));
        std::vector<std::size_t> dripped(conns.size(), 0);
        auto kind = [](std::size_t i) { return i % 5; };
        while (!stop) {
            for (std::size_t i = 0; i < conns.size(); ++i) {
                // A peer that was closed comes back: hostility never ends.
                if (!conns[i] || closed(conns[i].get())) {
                    conns[i] = raw_connect(root_.file(i % 2 ? "tmp/confd_set" : "tmp/confd_get"));
                    dripped[i] = 0;
                    if (!conns[i])
                        continue;
                    switch (kind(i)) {
                    case 0:  // half a header, then silence
                        send_some(conns[i].get(), get.substr(0, 6));
                        break;
                    case 1:  // unfinished fragments
                        send_some(conns[i].get(), fragment);
                        break;
                    case 3:  // garbage
                        for (char& c : garbage)
                            c = char(rng());
                        send_some(conns[i].get(), garbage);
                        break;
                    default:
                        break;
                    }
                }
                const int fd = conns[i].get();
                switch (kind(i)) {
                case 1:
                    send_some(fd, big);  // more of a request that never ends
                    break;
                case 2:  // asks for long replies and never reads them
                    for (int k = 0; k < 20; ++k)
                        send_some(fd, whole);
                    break;
                case 4:  // one byte at a time
                    if (dripped[i] < get.size())
                        send_some(fd, get.substr(dripped[i]++, 1));
                    break;
                default:
                    break;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

private:
    static bool closed(int fd)
    {
        pollfd p{fd, POLLRDHUP, 0};
        return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
    }

    const TempRoot& root_;
    int count_;
};

TEST(Load, AThousandShellsBesideAHundredHostileConnections)
{
    const long shells = env_or("LX_LOAD_SHELLS", 1000);
    const long hostile = env_or("LX_LOAD_HOSTILE", 100);
    const long rounds = env_or("LX_LOAD_ROUNDS", 3);
    rlimit rl{};
    ::getrlimit(RLIMIT_NOFILE, &rl);
    rl.rlim_cur = rl.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &rl);
    ASSERT_GE(long(rl.rlim_cur), 2 * shells + hostile + 64) << "too few descriptors for the test itself";

    TempRoot root;
    Daemon d(root);
    std::atomic<bool> stop{false};
    Hostile h(root, int(hostile));
    std::thread attacker([&] { h.run(stop); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    // Each worker drives its share of the shells, one request at a time
    // each, as a shell does; every handle keeps both its connections.
    constexpr int kWorkers = 4;
    std::atomic<long> failed{0}, served{0};
    std::vector<dbcom::HandlePtr> handles;
    for (long i = 0; i < shells; ++i)
        handles.push_back(
            dbcom::dbcom_init(root.file("tmp/confd_get"), root.file("tmp/confd_set"), 1, std::chrono::seconds(60)));
    auto work = [&](int w) {
        for (long r = 0; r < rounds; ++r)
            for (long i = w; i < shells; i += kWorkers) {
                dbcom::Handle* hd = handles[std::size_t(i)].get();
                std::string v, out, res, err;
                const std::string vap = "system:vapSettings:vapSettingTable:wlan0:vap" + std::to_string(i % 8);
                const bool ok = dbcom::dbcom_get_one(hd, "system:basicSettings:apName", v, err) == 0 &&
                                v == "Lumbrix" &&
                                dbcom::dbcom_iterate_buffer(hd, vap, 4, out, err) == 0 && out.size() > 500 &&
                                dbcom::dbcom_set_one(hd, vap + ":vapProfileName", "shell" + std::to_string(i % 50),
                                                     res, err) == 0 &&
                                err.empty() &&
                                // A save now and then: each is a durable write.
                                (i % 97 != 0 || (dbcom::dbcom_save(hd, res, err) == 0 && err.empty()));
                (ok ? served : failed) += 1;
            }
    };
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back(work, w);
    for (std::thread& t : workers)
        t.join();
    const long peak = peak_kb(d.pid());
    stop = true;
    attacker.join();

    std::printf("clients=%ld hostile=%ld failed=%ld peak_kb=%ld served=%ld\n", shells, hostile, failed.load(), peak,
                served.load());
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(served, shells * rounds);
    EXPECT_LE(peak, kPeakBoundKb);
}

}  // namespace

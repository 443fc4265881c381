// Get, set and save against the real confd with its device root on /tmp,
// beside a bare UNIX stream round trip moving the same bytes as the get, in
// one run; and confd's peak resident memory after a heavy session (every
// setting iterated, 200 connections open, the longest replies).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "codec.h"
#include "dbcom.h"
#include "sockets.h"

namespace {

const std::string kName = "system:basicSettings:apName";

// A fresh device root and its daemon, for the whole run.
class Device {
public:
    Device()
    {
        char tmpl[] = "/tmp/lxcb.XXXXXX";
        if (!::mkdtemp(tmpl))
            std::abort();
        root_ = tmpl;
        if (std::system((std::string(LX_BIN_DIR) + "/mkroot " + root_).c_str()) != 0)
            std::abort();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setenv("LUMBRIX_ROOT", root_.c_str(), 1);
            ::execl((std::string(LX_BIN_DIR) + "/confd").c_str(), "confd", nullptr);
            std::_Exit(127);
        }
        for (int i = 0; i < 400 && !handle(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~Device()
    {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        std::system(("rm -rf " + root_ + " " + root_ + ".vendor-key.pem").c_str());  // mkroot's key lies beside the root
    }
    dbcom::HandlePtr handle() const
    {
        auto h = dbcom::dbcom_init(root_ + "/tmp/confd_get", root_ + "/tmp/confd_set", 1);
        std::string v, err;
        if (dbcom::dbcom_get_one(h.get(), kName, v, err) != 0)
            return nullptr;
        return h;
    }
    std::string path(const char* rel) const { return root_ + rel; }
    long peak_kb() const
    {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
        std::string line;
        while (std::getline(in, line))
            if (line.starts_with("VmHWM:"))
                return std::atol(line.c_str() + 6);
        return -1;
    }

private:
    std::string root_;
    pid_t pid_ = -1;
};

Device& device()
{
    static Device d;
    return d;
}

// The same bytes as a get of the AP name, echoed by a thread that does
// nothing else: the floor any daemon round trip stands on.
void BM_BareUnixRoundTrip(benchmark::State& state)
{
    auto h = device().handle();
    std::string reply, err;
    dbcom::dbcom_get_buffer(h.get(), kName, reply, err);
    const std::size_t req =
        dbcom::dbcom_build_request("root", "", dbcom::kOpGet, 0, 0, 0, kName + "\n")->message.size();
    const std::size_t resp = dbcom::kHeaderSize + reply.size();
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0)
        std::abort();
    std::thread echo([&] {
        std::string in(req, '\0'), out(resp, 'r');
        for (;;) {
            std::size_t got = 0;
            while (got < req) {
                ssize_t n = ::read(sv[1], in.data() + got, req - got);
                if (n <= 0)
                    return;
                got += std::size_t(n);
            }
            if (::write(sv[1], out.data(), out.size()) != ssize_t(out.size()))
                return;
        }
    });
    std::string in(req, 'q'), out(resp, '\0');
    for (auto _ : state) {
        if (::write(sv[0], in.data(), in.size()) != ssize_t(in.size()))
            std::abort();
        std::size_t got = 0;
        while (got < resp) {
            ssize_t n = ::read(sv[0], out.data() + got, resp - got);
            if (n <= 0)
                std::abort();
            got += std::size_t(n);
        }
    }
    ::close(sv[0]);
    echo.join();
    ::close(sv[1]);
}
BENCHMARK(BM_BareUnixRoundTrip);

void BM_Get(benchmark::State& state)
{
    auto h = device().handle();
    std::string v, err;
    for (auto _ : state)
        if (dbcom::dbcom_get_one(h.get(), kName, v, err) != 0)
            state.SkipWithError(err.c_str());
}
BENCHMARK(BM_Get);

void BM_GetMonitorKey(benchmark::State& state)
{
    auto h = device().handle();
    std::string v, err;
    for (auto _ : state)
        dbcom::dbcom_get_one(h.get(), "system:monitor:stats:wlan0:wlanRecvBytes", v, err);
}
BENCHMARK(BM_GetMonitorKey);

void BM_Set(benchmark::State& state)
{
    auto h = device().handle();
    std::string r, err;
    int i = 0;
    for (auto _ : state)
        if (dbcom::dbcom_set_one(h.get(), "system:wlanSettings:wlanSettingTable:wlan0:beaconInterval",
                                 std::to_string(100 + (i++ % 900)), r, err) != 0)
            state.SkipWithError(err.c_str());
}
BENCHMARK(BM_Set);

// Durable: a temporary file, two fsyncs and a rename per save.
void BM_Save(benchmark::State& state)
{
    auto h = device().handle();
    for (auto _ : state) {
        std::string r, err;
        if (dbcom::dbcom_save(h.get(), r, err) != 0)
            state.SkipWithError(err.c_str());
    }
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

void BM_IterateWholeTree(benchmark::State& state)
{
    auto h = device().handle();
    std::string r, err;
    for (auto _ : state)
        dbcom::dbcom_iterate_buffer(h.get(), "system", 4, r, err);
    state.counters["reply_bytes"] = double(r.size());
}
BENCHMARK(BM_IterateWholeTree)->Unit(benchmark::kMicrosecond);

// Peak memory with the full settings model, both tables full, every
// setting listed and 200 clients connected at once.
void BM_ConfdPeakMemory(benchmark::State& state)
{
    auto h = device().handle();
    std::string text, r, err;
    for (int i = 0; i < 256; ++i) {
        char mac[18];
        std::snprintf(mac, sizeof mac, "00-1A-2B-00-%02X-%02X", i / 256, i % 256);
        text += std::string("system:accessControlSettings:wlanAccessControlLocalTable:wlan0:") + mac + " 1\n";
        text += std::string("system:apList:knownApTable:wlan0:") + mac + " 1\n";
    }
    dbcom::dbcom_set_buffer(h.get(), text, r, err);
    for (auto _ : state) {
        std::vector<dbcom::HandlePtr> many;
        for (int i = 0; i < 200; ++i) {
            many.push_back(device().handle());
            dbcom::dbcom_iterate_buffer(many.back().get(), "system", 4, r, err);
        }
        dbcom::dbcom_save(h.get(), r, err);
    }
    state.counters["confd_peak_kB"] = double(device().peak_kb());
}
BENCHMARK(BM_ConfdPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

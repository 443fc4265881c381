// A get round trip through the store library (dbcom_get_one against a
// loopback server on the library's request decoder and response encoder, as
// the daemon uses them) beside a bare UNIX
// stream round trip moving the same bytes each way, in one run.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>

#include "codec.h"
#include "dbcom.h"
#include "server.h"

namespace {

using namespace dbcom;

const std::string kName = "system:basicSettings:apName";
const std::string kReply = "system:basicSettings:apName Lumbrix\n";

// A listening socket in a fresh directory and one thread serving it.
class Server {
public:
    explicit Server(bool bare, std::size_t request_size = 0)
    {
        char tmpl[] = "/tmp/lxb.XXXXXX";
        if (!::mkdtemp(tmpl))
            std::abort();
        dir_ = tmpl;
        auto s = dbcom_register_server(dir_ + "/get", dir_ + "/set", kUnixStream);
        if (!s)
            std::abort();
        socks_ = std::move(*s);
        thread_ = std::thread([this, bare, request_size] {
            Fd c(::accept(socks_.get.get(), nullptr, nullptr));
            bare ? serve_bare(c.get(), request_size) : serve_library(c.get());
        });
    }
    ~Server()
    {
        thread_.join();
        ::unlink((dir_ + "/get").c_str());
        ::unlink((dir_ + "/set").c_str());
        ::rmdir(dir_.c_str());
    }
    std::string path() const { return dir_ + "/get"; }

    static std::size_t response_size() { return kHeaderSize + kReply.size(); }

private:
    // As the daemon serves a connection: whatever arrived goes through the
    // request decoder, each request is answered with its encoded reply.
    static void serve_library(int fd)
    {
        RequestDecoder dec;
        Bytes chunk(kMaxMessage);
        for (;;) {
            ssize_t n = ::read(fd, chunk.data(), chunk.size());
            if (n <= 0)
                return;
            dec.feed(ByteView(chunk).first(std::size_t(n)));
            while (auto req = dec.next())
                if (!write_all(fd, encode_response(req->operation, 0, req->transaction, kReply)))
                    return;
            if (dec.failed())
                return;
        }
    }
    static void serve_bare(int fd, std::size_t request_size)
    {
        std::string in(request_size, '\0');
        std::string out(response_size(), 'r');
        for (;;) {
            std::size_t got = 0;
            while (got < in.size()) {
                ssize_t n = ::read(fd, in.data() + got, in.size() - got);
                if (n <= 0)
                    return;
                got += std::size_t(n);
            }
            if (::write(fd, out.data(), out.size()) != ssize_t(out.size()))
                return;
        }
    }

    std::string dir_;
    ServerSockets socks_;
    std::thread thread_;
};

// The machine is shared: the fastest of several repetitions is the figure
// least disturbed by other work, so it is reported beside the median.
void quiet_figures(benchmark::internal::Benchmark* b)
{
    b->Repetitions(7)->ReportAggregatesOnly(true)->ComputeStatistics(
        "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

void BM_LibraryGetRoundTrip(benchmark::State& state)
{
    Server srv(false);
    HandlePtr h = dbcom_init(srv.path(), srv.path(), kUnixStream);
    std::string value, err;
    for (auto _ : state) {
        if (dbcom_get_one(h.get(), kName, value, err) != 0)
            state.SkipWithError(err.c_str());
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_LibraryGetRoundTrip)->Apply(quiet_figures);

void BM_BareUnixRoundTrip(benchmark::State& state)
{
    // The library's request for the same get: header, two sections, the
    // name with its newline and NUL.
    std::size_t request = kHeaderSize + 8 + kName.size() + 2;
    Server srv(true, request);
    Fd fd(::socket(AF_UNIX, SOCK_STREAM, 0));
    auto addr = make_sockaddr_un(srv.path());
    if (::connect(fd.get(), addr->get(), addr->len) != 0)
        std::abort();
    std::string out(request, 'q'), in(Server::response_size(), '\0');
    for (auto _ : state) {
        if (::write(fd.get(), out.data(), out.size()) != ssize_t(out.size()))
            std::abort();
        std::size_t got = 0;
        while (got < in.size()) {
            ssize_t n = ::read(fd.get(), in.data() + got, in.size() - got);
            if (n <= 0)
                std::abort();
            got += std::size_t(n);
        }
        benchmark::DoNotOptimize(in);
    }
}
BENCHMARK(BM_BareUnixRoundTrip)->Apply(quiet_figures);

}  // namespace

BENCHMARK_MAIN();

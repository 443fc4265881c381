// fetch_time URL: how long the upgrade utilities' download alone takes for
// URL (into memory, as they fetch an image), for bench/transfer.sh to set
// beside the command-line client. Prints seconds and bytes.
#include <chrono>
#include <cstdio>
#include <string>

#include "firmware.h"
#include "transfer.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fetch_time URL\n");
        return 2;
    }
    std::string data;
    lx::FetchOptions opt;
    opt.limit = lx::kMaxImageBytes;
    const auto t0 = std::chrono::steady_clock::now();
    if (auto why = lx::fetch(argv[1], opt, data)) {
        std::fprintf(stderr, "fetch_time: %s\n", why->c_str());
        return 1;
    }
    const std::chrono::duration<double> t = std::chrono::steady_clock::now() - t0;
    std::printf("%.6f %zu\n", t.count(), data.size());
    return 0;
}

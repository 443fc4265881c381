// kill -9 of the daemon at random moments while a client sets and saves:
// var/config is always whole, holds every key, and is never older than the
// last save the daemon acknowledged.
//
// Long form: LX_KILLS=5000 build/bin/confd_crash_tests
// (LX_SEED picks the moments; the default count is what CI runs). Prints
// one line of figures: "kills=N torn=T lost=L".
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "codec.h"
#include "dbcom.h"
#include "harness.h"

namespace {

using lxtest::Daemon;
using lxtest::TempRoot;

constexpr const char* kName = "system:basicSettings:apName";
constexpr const char* kBeacon = "system:wlanSettings:wlanSettingTable:wlan0:beaconInterval";

long env_or(const char* name, long fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? std::atol(v) : fallback;
}

// Both keys of one set carry the same number n; the factory state is 0.
std::string name_of(long n) { return n == 0 ? "Lumbrix" : "c" + std::to_string(n); }
std::string beacon_of(long n) { return n == 0 ? "100" : std::to_string(100 + n % 900); }

using Lines = std::map<std::string, std::string>;

// The file's settings; empty when a line is cut or unreadable.
std::optional<Lines> parse(const std::string& text)
{
    Lines out;
    if (!text.empty() && text.back() != '\n')
        return std::nullopt;
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t nl = rest.find('\n');
        dbcom::NameValue nv = dbcom::parse_namevalue(rest.substr(0, nl + 1));
        if (!nv.name || nv.name->empty())
            return std::nullopt;
        out[*nv.name] = nv.value.value_or("");
        rest.remove_prefix(nl + 1);
    }
    return out;
}

// The number the saved state carries; empty when the file is torn: cut,
// short of a key, or holding the two keys of one set from different sets.
std::optional<long> saved_number(const std::string& text, const Lines& factory)
{
    const auto lines = parse(text);
    if (!lines || lines->size() != factory.size())
        return std::nullopt;
    for (const auto& [k, v] : factory)
        if (!lines->contains(k))
            return std::nullopt;
    const std::string& name = lines->at(kName);
    const long n = name == "Lumbrix" ? 0 : name.starts_with("c") ? std::atol(name.c_str() + 1) : -1;
    if (n < 0 || lines->at(kBeacon) != beacon_of(n))
        return std::nullopt;
    return n;
}

// Sets both keys to the next numbers and saves, until a call fails.
struct Writer {
    std::mutex m;
    long acked;                   // the last number whose save was acknowledged
    std::optional<long> pending;  // a save sent and not yet answered

    void run(const TempRoot& root, long next)
    {
        auto h = dbcom::dbcom_init(root.file("tmp/confd_get"), root.file("tmp/confd_set"), 1, std::chrono::seconds(5));
        for (long n = next;; ++n) {
            std::string text = dbcom::escape_name(kName) + " " + name_of(n) + "\n" + kBeacon + " " + beacon_of(n) +
                               "\n";
            std::string r, err;
            if (dbcom::dbcom_set_buffer(h.get(), text, r, err) != 0 || !err.empty())
                return;
            {
                std::lock_guard lock(m);
                pending = n;
            }
            const bool ok = dbcom::dbcom_save(h.get(), r, err) == 0 && err.empty();
            std::lock_guard lock(m);
            if (!ok)
                return;
            acked = n;
            pending.reset();
        }
    }
};

TEST(CrashSafety, KilledAtRandomMomentsTheSavedStateIsWholeAndCurrent)
{
    const long kills = env_or("LX_KILLS", 200);
    const unsigned seed = unsigned(env_or("LX_SEED", 20261213));
    std::mt19937 rng(seed);
    TempRoot root;
    const Lines factory = parse(root.read("etc/default-config")).value_or(Lines{});
    ASSERT_FALSE(factory.empty());

    long torn = 0, lost = 0, acked = 0, sent = 0;
    for (long round = 0; round < kills; ++round) {
        Daemon d(root);
        ASSERT_TRUE(d.running());
        Writer w;
        w.acked = acked;
        std::thread writer([&] { w.run(root, acked + 1); });
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 30000));
        d.kill_hard();
        writer.join();

        const auto n = saved_number(root.read("var/config"), factory);
        if (!n) {
            ++torn;
            ADD_FAILURE() << "round " << round << ": var/config is torn";
            continue;
        }
        // Never older than the last acknowledged save. Newer only by a save
        // that was sent and made durable before its answer: the one in flight
        // at this kill, or at an earlier one that the restart took up.
        sent = std::max({sent, w.acked, w.pending.value_or(0)});
        if (*n < w.acked || *n > sent) {
            ++lost;
            ADD_FAILURE() << "round " << round << ": saved " << *n << ", last acknowledged " << w.acked
                          << ", last sent " << sent;
        }
        acked = std::max(*n, w.acked);
    }
    std::printf("kills=%ld torn=%ld lost=%ld seed=%u saves=%ld\n", kills, torn, lost, seed, acked);
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(lost, 0);

    Daemon d(root);
    auto h = dbcom::dbcom_init(root.file("tmp/confd_get"), root.file("tmp/confd_set"), 1, std::chrono::seconds(5));
    std::string v, err;
    EXPECT_EQ(dbcom::dbcom_get_one(h.get(), kName, v, err), 0) << err;
    EXPECT_TRUE(v == name_of(acked) || v == name_of(sent)) << v;
}

}  // namespace

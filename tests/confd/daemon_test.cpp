// The real daemon in a temporary device root, reached through the store's
// client library (and, for what a well-behaved client never sends, through
// raw sockets): every operation, refusals, persistence across restarts and
// kills, many clients at once, malformed input and peer credentials. The
// daemon is what is tested, so each test starts, stops and kills its own.
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "codec.h"
#include "dbcom.h"
#include "fd.h"
#include "harness.h"
#include "raw_client.h"

namespace {

using lxtest::Daemon;
using lxtest::TempRoot;
using namespace confdtest;

constexpr const char* kBeacon = "system:wlanSettings:wlanSettingTable:wlan0:beaconInterval";

dbcom::HandlePtr client(const TempRoot& root)
{
    return dbcom::dbcom_init(root.file("tmp/confd_get"), root.file("tmp/confd_set"), 1, std::chrono::seconds(10));
}

std::string get(dbcom::Handle* h, const std::string& name)
{
    std::string v, err;
    EXPECT_EQ(dbcom::dbcom_get_one(h, name, v, err), 0) << err;
    return v;
}

// Sets and saves; the error text (empty on success).
std::string set_save(dbcom::Handle* h, const std::string& name, const std::string& value)
{
    std::string r, err;
    if (dbcom::dbcom_set_one(h, name, value, r, err) != 0)
        return err;
    dbcom::dbcom_save(h, r, err);
    return err;
}

std::size_t count_lines(const std::string& s)
{
    return std::size_t(std::count(s.begin(), s.end(), '\n'));
}

bool daemon_answers(const TempRoot& root)
{
    auto h = client(root);
    std::string v, err;
    return dbcom::dbcom_get_one(h.get(), "system:basicSettings:apName", v, err) == 0 && !v.empty();
}

TEST(Daemon, EveryOperation)
{
    TempRoot root;
    Daemon d(root);
    auto h = client(root);
    EXPECT_EQ(get(h.get(), "system:basicSettings:apName"), "Lumbrix");

    ASSERT_EQ(set_save(h.get(), "system:vapSettings:vapSettingTable:wlan0:vap1:vapProfileName", "a&nbsp;b:c"), "");
    EXPECT_EQ(get(h.get(), "system:vapSettings:vapSettingTable:wlan0:vap1:vapProfileName"), "a&nbsp;b:c");

    std::string r, err;
    ASSERT_EQ(dbcom::dbcom_get_buffer(
                  h.get(), "system:basicSettings:ipAddr\nsystem:no:such:key\nsystem:monitor:region\n", r, err),
              0);
    EXPECT_EQ(r, "system:basicSettings:ipAddr 192.168.0.230\nsystem:monitor:region WW\n");

    std::string next;
    ASSERT_EQ(dbcom::dbcom_getnext_one(h.get(), "system:basicSettings:apName", next, err), 0);
    EXPECT_EQ(next, "0");  // dhcpClientStatus follows apName

    std::string a, b;
    ASSERT_EQ(dbcom::dbcom_iterate_buffer(h.get(), "system:timeSettings", 4, a, err), 0);
    ASSERT_EQ(dbcom::dbcom_iterate_buffer(h.get(), "system:timeSettings:*", 4, b, err), 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(count_lines(a), 5u);
    EXPECT_NE(a.find("system:timeSettings:ntpAddr pool.ntp.org\n"), std::string::npos);

    // Several subtrees, one a line, come back one after the other as asked.
    std::string logs, both;
    ASSERT_EQ(dbcom::dbcom_iterate_buffer(h.get(), "system:logSettings", 4, logs, err), 0);
    ASSERT_EQ(dbcom::dbcom_iterate_buffer(h.get(), "system:logSettings\nsystem:timeSettings", 4, both, err), 0);
    EXPECT_EQ(both, logs + a);

    // A second daemon on the same device steps back and disturbs nothing.
    EXPECT_EQ(lxtest::run_program(root, {lxtest::bin("confd")}).status, 1);
    EXPECT_EQ(get(h.get(), "system:basicSettings:apName"), "Lumbrix");
}

// A client written from the wire format alone, sharing no code with the
// daemon: get, set and save, and the saved value is there after a restart.
std::string hand_request(std::uint8_t op, const std::string& payload)
{
    const std::size_t body = 4 + 4 + payload.size();  // two empty sections
    std::string m = {char(1), char(op), 0, 0, char(body >> 8), char(body & 0xff), 0, 0, 0, 0, 0, 0};
    m += std::string(8, '\0');
    return m + payload;
}

std::string hand_exchange(const std::string& path, std::uint8_t op, const std::string& payload)
{
    dbcom::Fd fd = raw_connect(path);
    const std::string m = hand_request(op, payload);
    EXPECT_EQ(::write(fd.get(), m.data(), m.size()), ssize_t(m.size()));
    std::string in;
    char buf[4096];
    auto announced = [&] { return 12u + (std::size_t((unsigned char)in[4]) << 8 | (unsigned char)in[5]); };
    while (in.size() < 12 || in.size() < announced()) {
        ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n <= 0)
            return "<closed>";
        in.append(buf, std::size_t(n));
    }
    EXPECT_EQ(in[0], 2);
    EXPECT_EQ(in[1], char(op));
    return (in[3] & 1 ? "error " : "") + in.substr(12);
}

TEST(Daemon, AnIndependentClientGetsSetsAndSaves)
{
    TempRoot root;
    Daemon d(root);
    const std::string g = root.file("tmp/confd_get"), s = root.file("tmp/confd_set");
    EXPECT_EQ(hand_exchange(g, 1, "system:monitor:region\n"), "system:monitor:region WW\n");
    EXPECT_EQ(hand_exchange(s, 3, "system:basicSettings:apName Wire-AP\n"), "");
    EXPECT_EQ(hand_exchange(s, 3, "system:basicSettings:apName Wire\\ AP\n"), "error 0");
    EXPECT_EQ(hand_exchange(s, 5, ""), "");
    d.restart();
    EXPECT_EQ(hand_exchange(g, 1, "system:basicSettings:apName\n"), "system:basicSettings:apName Wire-AP\n");
    EXPECT_NE(root.read("var/config").find("system:basicSettings:apName Wire-AP\n"), std::string::npos);
}

// A batch saves after every command: a save with nothing new leaves the
// file this daemon wrote alone, but a file touched or replaced from outside
// since is written again, and a failing write is still reported.
TEST(Daemon, SaveWithNothingNewWritesOnlyWhenTheFileIsNotTheDaemonsOwn)
{
    TempRoot root;
    Daemon d(root);
    auto h = client(root);
    const auto inode = [&] {
        struct stat st {};
        return ::stat(root.file("var/config").c_str(), &st) == 0 ? st.st_ino : 0;
    };
    std::string r, err;
    ASSERT_EQ(dbcom::dbcom_set_one(h.get(), kBeacon, "300", r, err), 0);
    ASSERT_EQ(dbcom::dbcom_save(h.get(), r, err), 0) << err;
    const auto written = inode();
    ASSERT_EQ(dbcom::dbcom_save(h.get(), r, err), 0) << err;
    EXPECT_EQ(inode(), written);

    root.write("var/config", "edited from outside\n");
    ASSERT_EQ(dbcom::dbcom_save(h.get(), r, err), 0) << err;
    EXPECT_NE(root.read("var/config").find(std::string(kBeacon) + " 300\n"), std::string::npos);

    std::filesystem::remove(root.file("var/config"));
    std::filesystem::create_directory(root.file("var/config"));
    EXPECT_NE(dbcom::dbcom_save(h.get(), r, err), 0);
}

// A burst of saves keeps every entry at once and writes, once saves pause,
// only the files of the entries that outlast it, each whole; a clean stop
// writes what still waits.
TEST(Daemon, HistoryFilesFollowABurstOfSavesOnceItPauses)
{
    TempRoot root;
    const std::string dir = root.file("var/confd/history");
    const auto files = [&] {
        std::set<std::string> names;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(dir, ec))
            names.insert(e.path().filename().string());
        return names;
    };
    {
        Daemon d(root);
        auto h = client(root);
        std::string r, err;
        for (int i = 0; i < 30; ++i) {
            ASSERT_EQ(dbcom::dbcom_set_one(h.get(), kBeacon, std::to_string(200 + i), r, err), 0);
            ASSERT_EQ(dbcom::dbcom_save(h.get(), r, err), 0) << err;
        }
        // Entry 1 is the configuration as found, 2 to 31 the saves.
        std::set<std::string> want;
        for (int n = 12; n <= 31; ++n) {
            char name[16];
            std::snprintf(name, sizeof name, "%08d", n);
            want.insert(name);
        }
        for (int i = 0; i < 300 && files() != want; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(files(), want);
        EXPECT_NE(root.read("var/confd/history/00000031").find(std::string(kBeacon) + " 229\n"), std::string::npos);

        ASSERT_EQ(dbcom::dbcom_set_one(h.get(), kBeacon, "400", r, err), 0);
        ASSERT_EQ(dbcom::dbcom_save(h.get(), r, err), 0) << err;
    }
    EXPECT_TRUE(files().contains("00000032"));
    EXPECT_FALSE(files().contains("00000012"));
    EXPECT_NE(root.read("var/confd/history/00000032").find(std::string(kBeacon) + " 400\n"), std::string::npos);
}

TEST(Daemon, RefusalsChangeNothing)
{
    TempRoot root;
    Daemon d(root);
    auto h = client(root);
    const std::string before = root.read("var/config");
    struct Case {
        std::string text;
        const char* err;
    } cases[] = {
        {std::string(kBeacon) + " 99\n", "0"},
        {std::string(kBeacon) + " 500\nsystem:no:such:key 1\n", "0"},
        {"system:monitor:region NA\n", "0"},
        {"system:dhcpsSettings:dhcpServerStatus 1\nsystem:basicSettings:ipAddr 192.168.0.150\n", "21"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string r, err;
        EXPECT_NE(dbcom::dbcom_set_buffer(h.get(), c.text, r, err), 0);
        EXPECT_EQ(err, c.err);
    }
    EXPECT_EQ(get(h.get(), kBeacon), "100");
    EXPECT_EQ(get(h.get(), "system:dhcpsSettings:dhcpServerStatus"), "0");
    EXPECT_EQ(get(h.get(), "system:basicSettings:ipAddr"), "192.168.0.230");
    EXPECT_EQ(root.read("var/config"), before);
}

TEST(Daemon, LongRequestsAndRepliesTravelInFragments)
{
    TempRoot root;
    Daemon d(root);
    auto h = client(root);
    // 256 trusted stations and 256 known APs in one request past 64 KiB.
    std::string text;
    for (int i = 0; i < 256; ++i) {
        char mac[18];
        std::snprintf(mac, sizeof mac, "00-1A-2B-00-%02X-%02X", i / 256, i % 256);
        text += std::string("system:accessControlSettings:wlanAccessControlLocalTable:wlan0:") + mac + " 1\n";
        text += std::string("system:apList:knownApTable:wlan0:") + mac + " 1\n";
    }
    while (text.size() <= 70000)
        text += std::string(kBeacon) + " 200\n";
    std::string r, err;
    ASSERT_EQ(dbcom::dbcom_set_buffer(h.get(), text, r, err), 0) << err;

    std::string all;
    ASSERT_EQ(dbcom::dbcom_iterate_buffer(h.get(), "system", 4, all, err), 0) << err;
    EXPECT_GT(all.size(), 65535u);
    std::string acl;
    ASSERT_EQ(dbcom::dbcom_iterate_buffer(h.get(), "system:accessControlSettings:wlanAccessControlLocalTable:wlan0", 4,
                                          acl, err),
              0);
    EXPECT_EQ(count_lines(acl), 256u);

    // A table keeps at most 256 entries; removal is a set to the empty value.
    EXPECT_NE(dbcom::dbcom_set_one(h.get(), "system:apList:knownApTable:wlan0:00-1A-2B-FF-FF-FF", "1", r, err), 0);
    ASSERT_EQ(dbcom::dbcom_set_buffer(h.get(), "system:apList:knownApTable:wlan0:00-1A-2B-00-00-05\n", r, err), 0);
    EXPECT_EQ(get(h.get(), "system:apList:knownApTable:wlan0:00-1A-2B-00-00-05"), "");
}

// A restart of the daemon and the device's reboot utility both bring back
// the saved configuration and drop what was only set.
TEST(Daemon, SavedChangesSurviveARestartUnsavedOnesDoNot)
{
    for (const bool by_reboot : {false, true}) {
        SCOPED_TRACE(by_reboot ? "sbin/reboot" : "daemon restart");
        TempRoot root;
        Daemon d(root);
        auto h = client(root);
        ASSERT_EQ(set_save(h.get(), kBeacon, "300"), "");
        std::string r, err;
        ASSERT_EQ(dbcom::dbcom_set_one(h.get(), "system:basicSettings:apName", "Unsaved", r, err), 0);
        EXPECT_NE(root.read("var/config").find(std::string(kBeacon) + " 300\n"), std::string::npos);
        if (by_reboot) {
            auto rb = lxtest::run_program(root, {root.file("sbin/reboot")});
            EXPECT_EQ(rb.status, 0) << rb.out;
            // The reboot is a signal: wait until the daemon has acted on it.
            for (int i = 0; i < 100 && get(h.get(), "system:basicSettings:apName") == "Unsaved"; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            EXPECT_NE(root.read("var/log/messages").find("reboot"), std::string::npos);
        } else {
            d.restart();
        }
        EXPECT_EQ(get(h.get(), kBeacon), "300");
        EXPECT_EQ(get(h.get(), "system:basicSettings:apName"), "Lumbrix");
    }
}

// A power cut may take var/config's last replacements with it (they are
// not waited for): the journal of saves brings them back at the next start,
// unless var/config was put there from outside meanwhile. A clean stop
// leaves var/config alone holding the configuration. With a journal of one
// KiB every save starts it over, from var/config made durable first: then
// var/config can fall back one save only.
TEST(Daemon, SavesLostFromVarConfigInAPowerCutComeBackFromTheJournal)
{
    struct Case {
        const char* what;
        int lag;  // saves var/config falls back by; -1: zeroed; -2: edited from outside
        const char* beacon;
        bool small_journal_too;
    };
    const Case cases[] = {
        {"var/config one save behind", 1, "303", true},
        {"var/config two saves behind", 2, "303", false},
        {"var/config zeroed", -1, "303", true},
        {"var/config put there from outside", -2, "777", true},
    };
    for (const bool small : {false, true})
        for (const Case& c : cases) {
            if (small && !c.small_journal_too)
                continue;
            SCOPED_TRACE(std::string(c.what) + (small ? ", journal of 1 KiB" : ""));
            const std::vector<std::string> args = small ? std::vector<std::string>{"--journal-kb", "1"}
                                                        : std::vector<std::string>{};
            TempRoot root;
            std::vector<std::string> files;
            {
                Daemon d(root, args);
                auto h = client(root);
                for (const char* v : {"301", "302", "303"}) {
                    ASSERT_EQ(set_save(h.get(), kBeacon, v), "");
                    files.push_back(root.read("var/config"));
                }
                d.kill_hard();
            }
            ASSERT_TRUE(std::filesystem::exists(root.file("var/confd/journal")));
            std::string file = c.lag >= 0 ? files[files.size() - 1 - std::size_t(c.lag)]
                                          : std::string(files[0].size(), '\0');
            if (c.lag == -2) {
                file = files[0];
                file.replace(file.find(std::string(kBeacon) + " 301"), std::strlen(kBeacon) + 4,
                             std::string(kBeacon) + " 777");
            }
            root.write("var/config", file);

            Daemon d(root, args);
            auto h = client(root);
            EXPECT_EQ(get(h.get(), kBeacon), c.beacon);
            EXPECT_NE(root.read("var/config").find(std::string(kBeacon) + " " + c.beacon + "\n"), std::string::npos);
            EXPECT_FALSE(std::filesystem::exists(root.file("var/confd/journal")));  // settled at the start
            ASSERT_EQ(set_save(h.get(), kBeacon, "400"), "");
            d.stop();
            EXPECT_FALSE(std::filesystem::exists(root.file("var/confd/journal")));
            EXPECT_NE(root.read("var/config").find(std::string(kBeacon) + " 400\n"), std::string::npos);
        }
}

TEST(Daemon, KilledDuringSavesLeavesOneWholeSavedState)
{
    TempRoot root;
    std::mt19937 rng(12345);
    const std::string factory = root.read("etc/default-config");
    auto beacon_on_disk = [&] {
        const std::string cfg = root.read("var/config");
        const std::size_t at = cfg.find(std::string(kBeacon) + " ");
        if (at == std::string::npos)
            return std::string("<missing>");
        const std::size_t from = at + std::strlen(kBeacon) + 1;
        return cfg.substr(from, cfg.find('\n', at) - from);
    };
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Daemon d(root);
        std::atomic<bool> stop{false};
        std::set<std::string> saved = {beacon_on_disk()};
        std::thread writer([&] {
            auto h = client(root);
            for (int i = 0; !stop; ++i) {
                const std::string v = std::to_string(100 + (i * 7 + round) % 900);
                std::string r, err;
                if (dbcom::dbcom_set_one(h.get(), kBeacon, v, r, err) != 0)
                    break;
                saved.insert(v);  // a save now started may complete
                if (dbcom::dbcom_save(h.get(), r, err) != 0)
                    break;
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + rng() % 80));
        d.kill_hard();
        stop = true;
        writer.join();

        // Whole, and one of the states that was saved.
        ASSERT_EQ(count_lines(root.read("var/config")), count_lines(factory));
        const std::string v = beacon_on_disk();
        EXPECT_TRUE(saved.contains(v)) << v;
    }
    Daemon d(root);
    EXPECT_TRUE(daemon_answers(root));
}

TEST(Daemon, ManyClientsAreServedWhileSomeStallMidFrame)
{
    TempRoot root;
    Daemon d(root);
    const std::string get_path = root.file("tmp/confd_get");
    const std::string req = request_bytes(dbcom::kOpGet, "system:basicSettings:apName\n");
    std::vector<dbcom::Fd> stalled, served;
    for (int i = 0; i < 200; ++i) {
        dbcom::Fd fd = raw_connect(get_path);
        ASSERT_TRUE(fd) << i;
        if (i % 10 == 0) {
            // Half a request, then silence.
            ASSERT_EQ(::write(fd.get(), req.data(), req.size() / 2), ssize_t(req.size() / 2));
            stalled.push_back(std::move(fd));
        } else {
            served.push_back(std::move(fd));
        }
    }
    for (const dbcom::Fd& fd : served)
        ASSERT_EQ(::write(fd.get(), req.data(), req.size()), ssize_t(req.size()));
    for (const dbcom::Fd& fd : served) {
        auto resp = read_response(fd.get());
        ASSERT_TRUE(resp);
        EXPECT_EQ(resp->first.operation, dbcom::kOpGet);
        EXPECT_TRUE(resp->second.starts_with("system:basicSettings:apName Lumbrix\n"));
    }
    // A stalled client that finishes its frame is answered too.
    ASSERT_EQ(::write(stalled[0].get(), req.data() + req.size() / 2, req.size() - req.size() / 2),
              ssize_t(req.size() - req.size() / 2));
    EXPECT_TRUE(read_response(stalled[0].get()));
}

TEST(Daemon, MalformedInputClosesOnlyThatConnection)
{
    TempRoot root;
    Daemon d(root);
    const std::string get_path = root.file("tmp/confd_get");
    dbcom::Fd bystander = raw_connect(get_path);
    const std::string good = request_bytes(dbcom::kOpGet, "system:basicSettings:apName\n");

    std::string past_buffer = good.substr(0, 12);
    past_buffer[4] = char(0xff);  // 65535 body bytes announced, a few sent
    past_buffer[5] = char(0xff);
    past_buffer += "abcdef";
    std::string bad_section = good;
    bad_section[14] = char(0xff);  // section 1 runs past the body
    std::string response_class = good;
    response_class[0] = 2;
    std::string garbage(4096, '\0');
    std::mt19937 rng(7);
    for (char& c : garbage)
        c = char(rng());
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"short header", good.substr(0, 5)},
        {"length past the buffer", past_buffer},
        {"section past the body", bad_section},
        {"a response sent as a request", response_class},
        {"garbage", garbage},
    };
    for (const auto& [why, bytes] : cases) {
        SCOPED_TRACE(why);
        dbcom::Fd fd = raw_connect(get_path);
        ASSERT_TRUE(fd);
        ::send(fd.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        ::shutdown(fd.get(), SHUT_WR);
        // Nothing useful comes back; the connection ends.
        auto resp = read_response(fd.get(), 3000);
        if (resp) {
            EXPECT_NE(resp->first.flags & dbcom::kFlagFailed, 0);
        }
        EXPECT_TRUE(daemon_answers(root));
    }
    ASSERT_EQ(::write(bystander.get(), good.data(), good.size()), ssize_t(good.size()));
    EXPECT_TRUE(read_response(bystander.get()));
}

// A request left half-sent is dropped after the stall limit; the daemon is
// started here with a short one.
TEST(Daemon, AHalfSentRequestLeftInSilenceIsDropped)
{
    TempRoot root;
    pid_t pid = ::fork();
    if (pid == 0)
        lxtest::exec_program({lxtest::bin("confd"), "--stall-ms", "200"}, root.path(), {});
    dbcom::Fd fd;
    for (int i = 0; i < 400 && !(fd = raw_connect(root.file("tmp/confd_get"))); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(fd);
    const std::string req = request_bytes(dbcom::kOpGet, "system:basicSettings:apName\n");
    ASSERT_EQ(::write(fd.get(), req.data(), 7), 7);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(read_response(fd.get(), 5000));  // closed, not answered
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(4));
    EXPECT_TRUE(daemon_answers(root));
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}

TEST(Daemon, RepliesEchoTheTransactionAndRefuseAnotherUsersName)
{
    TempRoot root;
    Daemon d(root);
    dbcom::Fd fd = raw_connect(root.file("tmp/confd_get"));
    auto f = dbcom::dbcom_build_request("", "", dbcom::kOpGet, 0, 0, 0x01020304, "system:monitor:region\n");
    ASSERT_EQ(::write(fd.get(), f->message.data(), f->message.size()), ssize_t(f->message.size()));
    auto resp = read_response(fd.get());
    ASSERT_TRUE(resp);
    EXPECT_EQ(resp->first.transaction, 0x01020304u);
    EXPECT_EQ(resp->second, "system:monitor:region WW\n");

    // Another user's name from this peer: refused unless the peer is root,
    // who may act for anyone. Tested from an unprivileged child when we are
    // root; the sockets are closed to users outside the owner's group.
    if (::geteuid() != 0) {
        const std::string req = request_bytes(dbcom::kOpGet, "system:monitor:region\n", "someone_else");
        ASSERT_EQ(::write(fd.get(), req.data(), req.size()), ssize_t(req.size()));
        auto r = read_response(fd.get());
        ASSERT_TRUE(r);
        EXPECT_EQ(r->first.flags & dbcom::kFlagFailed, dbcom::kFlagFailed);
        return;
    }
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    // Let the child reach the socket files; their own mode is what is tested.
    ASSERT_EQ(::chmod(root.path().c_str(), 0711), 0);
    ASSERT_EQ(::chmod(root.file("tmp").c_str(), 0711), 0);
    const std::string path = root.file("tmp/confd_get");
    const std::string as_root = request_bytes(dbcom::kOpGet, "system:monitor:region\n", "root");
    const std::string as_nobody = request_bytes(dbcom::kOpGet, "system:monitor:region\n", nobody->pw_name);
    pid_t pid = ::fork();
    if (pid == 0) {
        // Outside the group: no connection at all.
        if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
            _exit(10);
        if (raw_connect(path))
            _exit(11);
        _exit(0);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    EXPECT_EQ(WEXITSTATUS(st), 0);
    pid = ::fork();
    if (pid == 0) {
        // In the owner's group but another user: only its own name passes.
        if (::setgid(0) != 0 || ::setuid(nobody->pw_uid) != 0)
            _exit(10);
        dbcom::Fd c = raw_connect(path);
        if (!c)
            _exit(11);
        if (::write(c.get(), as_root.data(), as_root.size()) != ssize_t(as_root.size()))
            _exit(12);
        auto r1 = read_response(c.get());
        if (!r1 || !(r1->first.flags & dbcom::kFlagFailed))
            _exit(13);
        if (::write(c.get(), as_nobody.data(), as_nobody.size()) != ssize_t(as_nobody.size()))
            _exit(14);
        auto r2 = read_response(c.get());
        if (!r2 || (r2->first.flags & dbcom::kFlagFailed) || r2->second != "system:monitor:region WW\n")
            _exit(15);
        _exit(0);
    }
    ::waitpid(pid, &st, 0);
    EXPECT_EQ(WEXITSTATUS(st), 0);
}

TEST(Daemon, ChangesAreLoggedWithSecretsMasked)
{
    TempRoot root;
    Daemon d(root);
    auto h = client(root);
    const std::string sealed = "QwErTy0123456789SEALEDVALUE";
    ASSERT_EQ(set_save(h.get(), "system:vapSettings:vapSettingTable:wlan0:vap0:presharedKey", sealed), "");
    ASSERT_EQ(set_save(h.get(), kBeacon, "250"), "");
    // SNMP communities are stored as typed but are passwords all the same.
    ASSERT_EQ(set_save(h.get(), "system:remoteSettings:snmpStatus", "1"), "");
    ASSERT_EQ(set_save(h.get(), "system:remoteSettings:readWriteCommunity", "Wr1teC0mm"), "");
    const std::string log = root.read("var/log/messages");
    EXPECT_EQ(log.find(sealed), std::string::npos);
    EXPECT_EQ(log.find("Wr1teC0mm"), std::string::npos);
    EXPECT_NE(log.find("set system:remoteSettings:readWriteCommunity ********"), std::string::npos);
    EXPECT_NE(log.find("set system:vapSettings:vapSettingTable:wlan0:vap0:presharedKey ********"), std::string::npos);
    EXPECT_NE(log.find(std::string("set ") + kBeacon + " 250"), std::string::npos);
}

}  // namespace

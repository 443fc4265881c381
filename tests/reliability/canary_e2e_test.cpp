// Every kind of secret typed into the real shell with a value found nowhere
// else (a canary), then looked for wherever a secret could leak: the
// configuration, backups, the log, every file of the device root and of
// /tmp, the terminal, and the command line and environment of every process
// while the commands and the utilities they start run. None may show it in
// the clear.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "device.h"
#include "harness.h"
#include "servers.h"
#include "wepkey.h"

namespace {

namespace fs = std::filesystem;
using lxtest::Device;

const std::string kVap0 = "system:vapSettings:vapSettingTable:wlan0:vap0:";
const std::string kSec1 = "config interface wlan 2.4GHz security-profile 1 ";

std::string random_text(const char* alphabet, std::size_t n)
{
    static std::mt19937_64 rng{std::random_device{}()};
    const std::string_view a(alphabet);
    std::string s;
    for (std::size_t i = 0; i < n; ++i)
        s += a[rng() % a.size()];
    return s;
}

// A canary: letters and digits only, so that every command takes it as
// typed and no stored form (entity form, escaping) hides it from a search.
std::string canary()
{
    return "cx" + random_text("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 18);
}

struct Secret {
    std::string kind, value;
};

// Up to `limit` bytes of a file (files of /proc tell no size: read on).
std::string slurp(const std::string& path, std::size_t limit)
{
    std::ifstream in(path, std::ios::binary);
    std::string s;
    char buf[65536];
    while (s.size() < limit) {
        in.read(buf, std::streamsize(std::min(sizeof buf, limit - s.size())));
        if (in.gcount() <= 0)
            break;
        s.append(buf, std::size_t(in.gcount()));
    }
    return s;
}

// Looks for the secrets while the shell runs: the command line and the
// environment of every process, and the files the device writes.
class Watcher {
public:
    Watcher(const std::vector<Secret>& secrets, std::string root) : secrets_(secrets), root_(std::move(root))
    {
        // A process that ran before the secrets were made up cannot hold
        // them on its command line: only those that start later are read.
        for_each_process([this](const std::string& pid) { old_.insert(pid); });
        thread_ = std::thread([this] {
            while (!stop_) {
                scan_processes();
                for (const char* dir : {"var", "tmp"})
                    scan_tree(root_ + "/" + dir, 1 << 20);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~Watcher() { stop(); }

    void stop()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }

    void scan_text(const std::string& where, std::string_view text)
    {
        for (const Secret& s : secrets_)
            if (text.find(s.value) != std::string_view::npos) {
                std::lock_guard<std::mutex> lock(m_);
                hits_.insert(s.kind + " in " + where);
            }
    }

    // Every regular file below `dir`; the encryption tool's exchange file is
    // the one place a secret is in the clear by design, for the moment the
    // tool works on it: owner-only, and removed once the tool has run.
    void scan_tree(const std::string& dir, std::size_t limit)
    {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
             !ec && it != end; it.increment(ec)) {
            if (!it->is_regular_file(ec) || it->path().filename() == "enc_dec.txt")
                continue;
            scan_text(it->path().string(), slurp(it->path().string(), limit));
        }
    }

    template <class F> static void for_each_process(F&& f)
    {
        std::error_code ec;
        for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
            const std::string pid = it->path().filename().string();
            if (pid.find_first_not_of("0123456789") == std::string::npos)
                f(pid);
        }
    }

    void scan_processes()
    {
        for_each_process([this](const std::string& pid) {
            if (old_.contains(pid))
                return;
            const std::string dir = "/proc/" + pid + "/";
            for (const char* part : {"cmdline", "environ"}) {
                const std::string text = slurp(dir + part, 1 << 16);
                scan_text("the " + std::string(part) + " of process " + pid + " (" + slurp(dir + "comm", 64) + ")",
                          text);
            }
        });
    }

    std::set<std::string> hits()
    {
        std::lock_guard<std::mutex> lock(m_);
        return hits_;
    }

private:
    std::vector<Secret> secrets_;
    std::string root_;
    std::atomic<bool> stop_{false};
    std::mutex m_;
    std::set<std::string> hits_;
    std::set<std::string> old_;
    std::thread thread_;
};

// Types each input into its own shell run under a watcher, then scans every
// file of the device and of /tmp and what the terminal showed. The places
// a secret showed in the clear.
std::set<std::string> leaks(Device& d, const std::vector<Secret>& secrets, const std::vector<std::string>& inputs)
{
    Watcher watch(secrets, d.root().path());
    std::string shown;
    for (const std::string& lines : inputs) {
        const lxtest::RunResult r = lxtest::run_cli(d.root(), lines, {}, 30);
        EXPECT_EQ(r.status, 0) << lines;
        shown += r.out;
    }
    watch.stop();
    watch.scan_tree(d.root().path(), 64 << 20);
    watch.scan_tree("/tmp", 64 << 20);
    watch.scan_text("the terminal", shown);
    EXPECT_FALSE(fs::exists(d.root().file("tmp/enc_dec.txt"))) << "the exchange file outlived the tool";
    const auto hits = watch.hits();
    // The reliability runner adds these up.
    std::printf("canary hits: %zu\n", hits.size());
    return hits;
}

}  // namespace

TEST(CanarySecrets, KeysPassPhrasesRadiusSecretsAndThePassword)
{
    Device d;
    const std::string psk = canary(), phrase = canary(), radius_auth = canary(), radius_acct = canary(),
                      admin = canary();
    const std::string wep_key = random_text("0123456789abcdef", 32);
    const auto generated = wepkey::wepkeygen("64", phrase);
    ASSERT_TRUE(generated);
    std::vector<Secret> secrets = {{"pre-shared key", psk},
                                   {"WEP pass phrase", phrase},
                                   {"WEP key", wep_key},
                                   {"RADIUS authentication secret", radius_auth},
                                   {"RADIUS accounting secret", radius_acct},
                                   {"administrator password", admin}};
    for (int k = 0; k < 4; ++k)
        secrets.push_back({"WEP key " + std::to_string(k + 1) + " made from the pass phrase", (*generated)[k]});

    d.put({{kVap0 + "encryption", "1"}});
    const auto hits = leaks(d, secrets,
                            {kSec1 + "wep-pass-phrase " + phrase + "\n",
                             kSec1 + "wepkeytype 152\n" + kSec1 + "key2 " + wep_key + "\n" + kSec1 +
                                 "authentication wpa2psk\n" + kSec1 + "presharedkey " + psk + "\n",
                             "config radius authentication-server-primary-sharedsecret " + radius_auth + "\n" +
                                 "config radius accounting-server-primary-sharedsecret " + radius_acct + "\n",
                             "password " + admin + "\n"});  // ends the shell: last
    for (const std::string& h : hits)
        ADD_FAILURE() << "in the clear: " << h;

    // Each went in, sealed: what is stored opens to it.
    EXPECT_EQ(d.secret(kVap0 + "wepPassPhrase"), phrase);
    EXPECT_EQ(d.secret(kVap0 + "wepKey2"), wep_key);
    EXPECT_EQ(d.secret(kVap0 + "presharedKey"), psk);
    EXPECT_EQ(d.secret("system:info802dot1x:authinfo:priRadSharedSecret"), radius_auth);
    EXPECT_EQ(d.secret("system:info802dot1x:accntinfo:priAcntSharedSecret"), radius_acct);
    EXPECT_EQ(d.secret("system:basicSettings:adminPasswd"), admin);
}

TEST(CanarySecrets, SnmpCommunities)
{
    Device d;
    d.put({{"system:remoteSettings:snmpStatus", "1"}});
    const std::vector<Secret> secrets = {
        {"SNMP read community", canary()}, {"SNMP write community", canary()}, {"SNMP trap community", canary()}};
    const auto hits = leaks(d, secrets,
                            {"config snmp read-community " + secrets[0].value + "\n" + "config snmp write-community " +
                             secrets[1].value + "\n" + "config snmp trap-community " + secrets[2].value + "\n"});
    for (const std::string& h : hits)
        ADD_FAILURE() << "in the clear: " << h;
}

TEST(CanarySecrets, FtpPassword)
{
    const std::vector<Secret> secrets = {{"FTP password", canary()}};
    lxtest::ServedDir served;
    lxtest::LoopbackServer ftp = lxtest::LoopbackServer::ftp(served.path(), "admin", secrets[0].value);
    REQUIRE_SERVER(ftp);
    Device d;
    const std::string at = ftp.address() + " admin " + secrets[0].value + " ";
    const auto hits = leaks(d, secrets,
                            {"backup-configuration " + at + "cfg\n", "restore-configuration " + at + "cfg\n",
                             "firmware-upgrade-ftp admin " + secrets[0].value + " " + ftp.address() + " fw.img\n"});
    for (const std::string& h : hits)
        ADD_FAILURE() << "in the clear: " << h;
    EXPECT_NE(served.read("cfg"), "") << "the backup did not reach the server";
}

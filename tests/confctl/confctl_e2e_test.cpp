// confctl end to end: the real confctl, shell and daemon on a temporary
// device root. The round trip is a property over random configurations
// drawn from the daemon's settings model: export, factory reset, batch, and
// every setting is back except the secrets the export left out.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "codec.h"
#include "command_table.h"
#include "commands.h"
#include "config/tables.h"
#include "dbcom.h"
#include "device.h"
#include "settings.h"

namespace {

using lxtest::Device;
using lxtest::RunResult;
using Config = confctl::Config;

constexpr const char* kNoPath = "PATH=/nonexistent";  // a stray word runs nothing on the host

RunResult confctl_run(const Device& d, const std::vector<std::string>& args, const std::string& input = "")
{
    std::vector<std::string> argv{lxtest::bin("confctl")};
    argv.insert(argv.end(), args.begin(), args.end());
    return lxtest::run_program(d.root(), argv, input);
}

std::string confctl_ok(const Device& d, const std::vector<std::string>& args)
{
    const RunResult r = confctl_run(d, args);
    EXPECT_EQ(r.status, 0) << r.out;
    return r.out;
}

// The running settings, without the monitor keys.
Config running(const Device& d)
{
    Config c;
    std::istringstream in(confctl_ok(d, {"get"}));
    for (std::string line; std::getline(in, line);) {
        const auto sp = line.find(' ');
        if (!line.starts_with("system:monitor:"))
            c[line.substr(0, sp)] = sp == std::string::npos ? "" : line.substr(sp + 1);
    }
    return c;
}

// Factory reset as the device does it: the factory file becomes the working
// one, and the daemon starts again.
void factory_reset(Device& d)
{
    d.root().write("var/config", d.root().read("etc/default-config"));
    d.daemon().restart();
}

// Runs a batch file in the top menu, answering yes to each reboot question
// its lines ask.
std::string run_batch(Device& d, const std::string& text, const std::string& path_env = kNoPath)
{
    d.root().write("batch.txt", text);
    std::string input = "batch " + d.root().file("batch.txt") + "\n";
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("config country ") || line.ends_with("operation-mode client"))
            input += "yes\n";
    const RunResult r = lxtest::run_cli(d.root(), input, {path_env}, 60);
    EXPECT_EQ(r.status, 0);
    return r.out;
}

bool is_secret_key(const std::string& key)
{
    const confd::KeyDef* k = confd::find_key(key);
    return k && confd::is_masked(*k->type);
}

// Keys whose differences the round trip may keep: the omitted secrets.
std::vector<std::string> differences(const Config& a, const Config& b, bool with_secrets)
{
    std::vector<std::string> out;
    std::set<std::string> keys;
    for (const auto& [k, v] : a)
        keys.insert(k);
    for (const auto& [k, v] : b)
        keys.insert(k);
    for (const std::string& k : keys) {
        auto x = a.find(k), y = b.find(k);
        const bool same = x != a.end() && y != b.end() && x->second == y->second;
        if (!same && (with_secrets || !is_secret_key(k)))
            out.push_back(k + " " + (x == a.end() ? "(none)" : x->second) + " -> " +
                          (y == b.end() ? "(none)" : y->second));
    }
    return out;
}

// ---- random configurations from the settings model ---------------------------

class Generator {
public:
    explicit Generator(unsigned seed) : rng_(seed) {}

    std::string value(const confd::KeyDef& d)
    {
        const confd::Type& t = *d.type;
        // Values the shell checks beyond the model's types.
        if (d.key.ends_with(":channel"))
            return std::to_string(num(1, 11));
        // This product isolates clients only wholly.
        if (d.key.ends_with(":clientSeparation"))
            return pick({"0", "3"});
        if (d.key.ends_with("NetMask") || d.key.ends_with("netmaskAddr"))
            return pick({"255.255.255.0", "255.255.0.0", "255.255.255.128"});
        switch (t.kind) {
        case confd::Kind::choice:
            return pick(words(t.words));
        case confd::Kind::integer: {
            const long steps = (t.hi - t.lo) / t.step;
            return std::to_string(t.lo + t.step * std::uniform_int_distribution<long>(0, steps)(rng_));
        }
        case confd::Kind::ipv4:
            return "192.168.0." + std::to_string(num(2, 254));
        case confd::Kind::mac: {
            static constexpr char hex[] = "0123456789ABCDEF";
            std::string m = "02";
            for (int i = 0; i < 5; ++i)
                m += std::string("-") + hex[num(0, 15)] + hex[num(0, 15)];
            return m;
        }
        case confd::Kind::name:
        case confd::Kind::alnum:
            return word(std::max<long>(t.lo, 1), std::min<long>(t.hi, 12));
        case confd::Kind::text:
            return t.error == dbcom::ErrorCode::invalid_url ? "www." + letters(3, 10) + ".com" : word(2, 16);
        case confd::Kind::country:
            return std::string(commands::country_list[std::size_t(num(0, commands::kCountryCount - 1))].code);
        case confd::Kind::secret:
            return {};
        }
        return {};
    }

    long num(long lo, long hi) { return std::uniform_int_distribution<long>(lo, hi)(rng_); }
    bool chance(int percent) { return num(0, 99) < percent; }
    std::mt19937& rng() { return rng_; }

private:
    static std::vector<std::string> words(std::string_view w)
    {
        std::vector<std::string> out;
        std::istringstream in{std::string(w)};
        for (std::string x; in >> x;)
            out.push_back(x);
        return out;
    }
    std::string pick(const std::vector<std::string>& v) { return v[std::size_t(num(0, long(v.size()) - 1))]; }
    std::string word(long lo, long hi)
    {
        static constexpr char chars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        std::string s(std::size_t(num(lo, hi)), 'a');
        for (char& c : s)
            c = chars[num(0, sizeof chars - 2)];
        return s;
    }
    std::string letters(long lo, long hi)
    {
        std::string s(std::size_t(num(lo, hi)), 'a');
        for (char& c : s)
            c = char('a' + num(0, 25));
        return s;
    }
    std::mt19937 rng_;
};

// The encryption the shell pairs with each authentication: a drawn
// authentication brings it along, as the shell's own command does.
const std::map<std::string, std::string> kProfileEncryption = {
    {"0", "0"}, {"1", "1"}, {"2", "0"}, {"4", "2"}, {"8", "4"}, {"12", "6"}, {"16", "2"}, {"32", "4"}, {"48", "6"}};
const std::map<std::string, std::string> kBridgeEncryption = {{"0", "0"}, {"2", "2"}, {"4", "4"}};

bool try_set(dbcom::Handle* h, const std::string& text)
{
    std::string res, err;
    return dbcom::dbcom_set_buffer(h, text, res, err) == 0 && dbcom::dbcom_save(h, res, err) == 0;
}

// A random configuration the daemon accepts: each drawn setting is set on
// its own, in random order, and kept when the daemon takes it. The station
// profile is left alone: its commands run only in a shell started in client
// mode. The bridge profiles are drawn on a device in a bridge mode, the only
// one whose shell takes them.
void randomize(Device& d, Generator& g)
{
    auto h = dbcom::dbcom_init(d.root().file("tmp/confd_get"), d.root().file("tmp/confd_set"), 1);
    const bool bridge = g.chance(40);
    if (bridge)
        try_set(h.get(), "system:wlanSettings:wlanSettingTable:wlan0:channel 6\n"
                         "system:wlanSettings:wlanSettingTable:wlan0:apMode 4\n");
    std::vector<const confd::KeyDef*> defs;
    for (const confd::KeyDef& k : confd::key_defs()) {
        const bool skip = confd::is_secret(*k.type) || k.key.ends_with(":encryption") ||
                          k.key.ends_with(":wdsEncryption") || k.key.starts_with("system:staSettings:") ||
                          (k.key.starts_with("system:wdsSettings:") != bridge) ||
                          (bridge && k.key.ends_with(":apMode")) ||
                          // This product has no 40 MHz channels.
                          k.key.ends_with(":channelWidth") || k.key.ends_with(":ntpAddr") || k.key.ends_with("Wins");
        if (!skip && g.chance(25))
            defs.push_back(&k);
    }
    std::shuffle(defs.begin(), defs.end(), g.rng());
    for (const confd::KeyDef* k : defs) {
        const std::string v = g.value(*k);
        std::string text = k->key + " " + v + "\n";
        const std::string record = k->key.substr(0, k->key.rfind(':') + 1);
        if (k->key.ends_with(":authenticationType"))
            text += record + "encryption " + kProfileEncryption.at(v) + "\n";
        // What the shell takes only together with another setting.
        if (k->key.ends_with(":sndRadIpAddr") || k->key.ends_with(":sndAcntIpAddr"))
            text += record + (k->key.ends_with(":sndRadIpAddr") ? "priRadIpAddr " : "priAcntIpAddr ") + "192.168.0.9\n";
        if (k->key.ends_with(":apMode") && v != "0" && v != "5")
            text += record + "channel 6\n";
        if (k->key.ends_with(":dataRate"))
            text += record + "operateMode 1\n";
        if (k->key.ends_with(":wdsAuthenticationtype"))
            text += record + "wdsEncryption " + kBridgeEncryption.at(v) + "\n";
        try_set(h.get(), text);
    }
    for (int i = 0, n = int(g.num(0, 2)); i < n; ++i)
        try_set(h.get(), "system:accessControlSettings:wlanAccessControlLocalTable:wlan0:02-00-00-00-00-0" +
                             std::to_string(i) + " 1\n");
}

// Settings no shell command gives every value the model allows: the export
// says so in a comment and the round trip cannot bring them back.
std::set<std::string> skipped_in(const std::string& exported)
{
    std::set<std::string> out;
    std::istringstream in(exported);
    const std::string mark = "# no command gives ";
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(mark))
            out.insert(line.substr(mark.size(), line.find(' ', mark.size()) - mark.size()));
    return out;
}

TEST(ConfctlRoundTrip, RandomConfigurationsComeBackThroughTheShell)
{
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Device d;
        Generator g(seed);
        randomize(d, g);
        const Config before = running(d);
        const std::string exported = confctl_ok(d, {"export"});
        factory_reset(d);
        const std::string out = run_batch(d, exported);
        std::vector<std::string> diff = differences(before, running(d), false);
        const auto skipped = skipped_in(exported);
        std::erase_if(diff, [&](const std::string& line) { return skipped.contains(line.substr(0, line.find(' '))); });
        EXPECT_TRUE(diff.empty()) << "export:\n"
                                  << exported << "\nshell said:\n"
                                  << out << "\ndiffers:\n"
                                  << ::testing::PrintToString(diff);
    }
}

}  // namespace

namespace {

// The shell's own commands change the device; diff names what changed, and
// its batch turns the one configuration into the other.
TEST(ConfctlDiff, BatchOfTheDiffTurnsAIntoB)
{
    for (unsigned seed = 11; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Device d;
        Generator g(seed);
        randomize(d, g);
        const Config a = running(d);
        const std::string a_file = d.root().read("var/config");
        d.root().write("a.conf", a_file);
        // B: a few more random settings over A.
        randomize(d, g);
        const Config b = running(d);
        const std::string diff = confctl_ok(d, {"diff", d.root().file("a.conf"), "running"});
        EXPECT_EQ(confctl_ok(d, {"diff", "running", "running"}).find("\nconfig"), std::string::npos);
        // Back to A, then the diff's batch.
        d.root().write("var/config", a_file);
        d.daemon().restart();
        ASSERT_TRUE(differences(a, running(d), true).empty());
        const std::string out = run_batch(d, diff);
        std::vector<std::string> left = differences(b, running(d), false);
        const auto skipped = skipped_in(diff);
        std::erase_if(left, [&](const std::string& l) { return skipped.contains(l.substr(0, l.find(' '))); });
        EXPECT_TRUE(left.empty()) << "diff:\n" << diff << "\nshell said:\n" << out << ::testing::PrintToString(left);
    }
}

TEST(ConfctlDiff, SecretsShowOnlyAsChanged)
{
    Device d;
    const std::string sealed = d.seal("a-new-passphrase");
    confctl_ok(d, {"set", "system:vapSettings:vapSettingTable:wlan0:vap1:presharedKey", sealed});
    const std::string diff = confctl_ok(d, {"diff", "factory", "running"});
    EXPECT_NE(diff.find("# secret changed: config interface wlan 2.4GHz security-profile 2 presharedkey\n"),
              std::string::npos)
        << diff;
    EXPECT_EQ(diff.find(sealed), std::string::npos);
    const std::string exported = confctl_ok(d, {"export"});
    EXPECT_NE(exported.find("# secret omitted, set it again: config interface wlan 2.4GHz security-profile 2 "
                            "presharedkey SECRET\n"),
              std::string::npos)
        << exported;
    EXPECT_EQ(exported.find(sealed), std::string::npos);
}

// Sealed secrets come back on the same device: the batch hands their lines
// to the device's command interpreter, which finds confctl.
TEST(ConfctlRoundTrip, SealedSecretsComeBackOnTheSameDevice)
{
    Device d;
    const Config factory = running(d);
    confctl_ok(d, {"set", "system:info802dot1x:authinfo:priRadIpAddr", "192.168.0.9",
                   "system:info802dot1x:authinfo:priRadSharedSecret", d.seal("radius'secret"),
                   "system:vapSettings:vapSettingTable:wlan0:vap2:presharedKey", d.seal("passphrase-3")});
    const Config before = running(d);
    const std::string exported = confctl_ok(d, {"export", "--secrets=sealed"});
    factory_reset(d);
    ASSERT_EQ(running(d), factory);
    run_batch(d, exported, "PATH=" + std::string(LX_BIN_DIR));
    EXPECT_TRUE(differences(before, running(d), true).empty()) << exported;
}

std::vector<std::string> history_lines(const Device& d)
{
    std::vector<std::string> out;
    std::istringstream in(confctl_ok(d, {"history"}));
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line))
        out.push_back(line);
    return out;
}

unsigned number_of(const std::string& history_line)
{
    return unsigned(std::stoul(history_line));
}

TEST(ConfctlHistory, KeepsTheLastTwentyOwnerOnly)
{
    Device d;
    for (int i = 1; i <= 24; ++i)
        confctl_ok(d, {"set", "system:basicSettings:managementVlanID", std::to_string(100 + i)});
    const auto lines = history_lines(d);
    ASSERT_EQ(lines.size(), 20u);
    // "as found" and the first four saves were dropped, oldest first.
    EXPECT_EQ(number_of(lines.front()), 6u);
    EXPECT_EQ(number_of(lines.back()), 25u);
    EXPECT_NE(lines.back().find(" 1  root"), std::string::npos) << lines.back();
    struct stat st {};
    ASSERT_EQ(::stat(d.root().file("var/confd/history/00000025").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(d.root().file("var/confd/history")))
        files += e.is_regular_file();
    EXPECT_EQ(files, 20);
}

TEST(ConfctlHistory, RollbackMakesTheEntryRunningAndSavedAsANewEntry)
{
    Device d;
    confctl_ok(d, {"set", "system:basicSettings:apName", "first"});
    const Config first = running(d);
    const unsigned entry = number_of(history_lines(d).back());
    confctl_ok(
        d, {"set", "system:basicSettings:apName", "second", "system:wlanSettings:wlanSettingTable:wlan0:channel", "6"});
    EXPECT_EQ(confctl_ok(d, {"rollback", std::to_string(entry)}),
              "rolled back to entry " + std::to_string(entry) + ", saved as entry " + std::to_string(entry + 2) + "\n");
    EXPECT_EQ(running(d), first);
    d.daemon().restart();  // saved, not only running
    EXPECT_EQ(running(d), first);
    const auto lines = history_lines(d);
    EXPECT_NE(lines.back().find("rollback " + std::to_string(entry)), std::string::npos) << lines.back();
    EXPECT_NE(lines.back().find("      2  root"), std::string::npos) << lines.back();

    const RunResult missing = confctl_run(d, {"rollback", "999"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "confctl: no history entry 999\n");
}

// A timer of three seconds: long enough for the change made under it,
// short enough for the test.
constexpr const char* kShortTimer = "0.05";

void wait_for(const std::function<bool()>& done)
{
    for (int i = 0; i < 100 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

TEST(ConfctlConfirm, RunningOutRestoresWhatWasSavedWhenArmed)
{
    Device d;
    confctl_ok(d, {"set", "system:basicSettings:apName", "before"});
    confctl_ok(d, {"confirm-within", kShortTimer});
    d.run("config apname cut-off\n");
    EXPECT_EQ(d.get("system:basicSettings:apName"), "cut-off");
    wait_for([&] { return d.get("system:basicSettings:apName") == "before"; });
    EXPECT_EQ(d.get("system:basicSettings:apName"), "before");
    EXPECT_NE(d.log().find("confirm timer ran out"), std::string::npos);
    EXPECT_NE(history_lines(d).back().find("confirm timer ran out"), std::string::npos);
    EXPECT_EQ(confctl_run(d, {"confirm"}).status, 1);  // nothing awaits any more
}

TEST(ConfctlConfirm, ADaemonRestartKeepsTheDeadline)
{
    Device d;
    confctl_ok(d, {"confirm-within", kShortTimer});
    confctl_ok(d, {"set", "system:basicSettings:apName", "cut-off"});
    d.daemon().kill_hard();
    std::this_thread::sleep_for(std::chrono::seconds(4));  // the deadline passes while it is down
    d.daemon().restart();
    wait_for([&] { return d.get("system:basicSettings:apName") == "Lumbrix"; });
    EXPECT_EQ(d.get("system:basicSettings:apName"), "Lumbrix");
}

TEST(ConfctlConfirm, ConfirmedInTimeKeepsTheChange)
{
    Device d;
    confctl_ok(d, {"confirm-within", kShortTimer});
    confctl_ok(d, {"set", "system:basicSettings:apName", "kept"});
    EXPECT_EQ(confctl_ok(d, {"confirm"}), "changes confirmed\n");
    d.daemon().restart();
    std::this_thread::sleep_for(std::chrono::seconds(4));
    EXPECT_EQ(d.get("system:basicSettings:apName"), "kept");
    EXPECT_EQ(d.log().find("confirm timer ran out"), std::string::npos);
}

// ---- get and set for scripts -----------------------------------------------------

std::string python_json(const std::string& json, const std::string& expr)
{
    lxtest::TempRoot t;
    t.write("in.json", json);
    const RunResult r = lxtest::run_program(t, {"/usr/bin/python3", "-c",
                                                "import json,sys; d=json.load(open(sys.argv[1])); print(" + expr + ")",
                                                t.file("in.json")});
    EXPECT_EQ(r.status, 0) << r.out;
    return r.out;
}

TEST(ConfctlGetSet, JsonIsParsedByARealParserAndMasksPasswords)
{
    Device d;
    confctl_ok(d, {"set", "system:basicSettings:apName", "json-ap"});
    const std::string all = confctl_ok(d, {"get", "--json"});
    EXPECT_EQ(python_json(all, "d['system:basicSettings:apName']"), "json-ap\n");
    EXPECT_EQ(python_json(all, "d['system:remoteSettings:readOnlyCommunity']"), "********\n");
    const std::string some = confctl_ok(d, {"get", "system:timeSettings", "--json"});
    EXPECT_EQ(python_json(some, "sorted(d)[0] + ' ' + str(len(d))"), "system:timeSettings:customNtpServer 5\n");
    EXPECT_EQ(confctl_ok(d, {"get", "*:apName"}), "system:basicSettings:apName json-ap\n");
}

TEST(ConfctlGetSet, ErrorsCarryTheDaemonsNamesAndAFailingStatus)
{
    Device d;
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
    };
    const std::vector<Case> cases = {
        {{"set", "system:basicSettings:ipAddr", "10.0.0"}, 1, "confctl: error: INVALID_IP\n"},
        {{"set", "system:timeSettings:ntpAddr", "x.example.com"}, 1, "confctl: error: NTP_CLIENT_NOT_ENABLED\n"},
        {{"set", "system:basicSettings:apName", "ok", "system:basicSettings:noSuchKey", "1"},
         1,
         "confctl: error: YOU_SHOULD_NOT_SEE_THIS_ERROR_CODE\n"},
        {{"get", "system:noSuchTree"}, 1, "confctl: no setting matches system:noSuchTree\n"},
        {{"--version"}, 0, "confctl " LX_VERSION "\n"},
    };
    d.put({{"system:timeSettings:ntpClientStatus", "0"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const RunResult r = confctl_run(d, c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
    }
    EXPECT_EQ(d.get("system:basicSettings:apName"), "Lumbrix");  // all or nothing
    for (const auto& args : std::vector<std::vector<std::string>>{{"--bogus"}, {"frobnicate"}, {"set", "k"}}) {
        const RunResult r = confctl_run(d, args);
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_NE(r.out.find("Usage: confctl"), std::string::npos);
    }
}

}  // namespace

namespace {

// Every command the planner writes is one the shell runs.
TEST(ConfctlTable, EveryCommandIsAShellCommand)
{
    for (const std::string& path : confctl::command_paths())
        EXPECT_NE(shell::find_command(path), nullptr) << path;
}

}  // namespace

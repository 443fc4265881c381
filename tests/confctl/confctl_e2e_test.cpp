// confctl end to end: the real confctl, shell and daemon on a temporary
// device root: secrets in diff and export, history, rollback, the confirm
// timer, get and set for scripts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "codec.h"
#include "command_table.h"
#include "confctl_device.h"

namespace {

using namespace confctltest;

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

// A timer of six seconds: long enough for the change made under it, also
// under the sanitizers, short enough for the test.
constexpr const char* kShortTimer = "0.1";
// One that does not run out while the test looks.
constexpr const char* kLongTimer = "5";

void wait_for(const std::function<bool()>& done)
{
    for (int i = 0; i < 200 && !done(); ++i)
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
    std::this_thread::sleep_for(std::chrono::seconds(7));  // the deadline passes while it is down
    d.daemon().restart();
    wait_for([&] { return d.get("system:basicSettings:apName") == "Lumbrix"; });
    EXPECT_EQ(d.get("system:basicSettings:apName"), "Lumbrix");
}

TEST(ConfctlConfirm, ConfirmedInTimeKeepsTheChange)
{
    Device d;
    confctl_ok(d, {"confirm-within", kLongTimer});
    confctl_ok(d, {"set", "system:basicSettings:apName", "kept"});
    EXPECT_EQ(confctl_ok(d, {"confirm"}), "changes confirmed\n");
    // Nothing awaits any more, also for the daemon started again.
    d.daemon().restart();
    const RunResult again = confctl_run(d, {"confirm"});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.out, "confctl: no change awaits confirmation\n");
    EXPECT_EQ(d.get("system:basicSettings:apName"), "kept");
    EXPECT_NE(d.log().find("change confirmed by root"), std::string::npos);
}

// ---- get and set for scripts -----------------------------------------------------

// `expr` over `json` as the system interpreter's parser reads it; the text
// goes through a file in the device's tmp/.
std::string python_json(const Device& d, const std::string& json, const std::string& expr)
{
    const lxtest::TempRoot& t = d.root();
    t.write("tmp/in.json", json);
    const RunResult r = lxtest::run_program(t, {"/usr/bin/python3", "-c",
                                                "import json,sys; d=json.load(open(sys.argv[1])); print(" + expr + ")",
                                                t.file("tmp/in.json")});
    EXPECT_EQ(r.status, 0) << r.out;
    return r.out;
}

TEST(ConfctlGetSet, JsonIsParsedByARealParserAndSecretsStaySealed)
{
    Device d;
    confctl_ok(d, {"set", "system:basicSettings:apName", "json-ap"});
    const std::string all = confctl_ok(d, {"get", "--json"});
    EXPECT_EQ(python_json(d, all, "d['system:basicSettings:apName']"), "json-ap\n");
    // Secrets travel sealed, as the daemon holds them.
    EXPECT_EQ(python_json(d, all, "d['system:remoteSettings:readOnlyCommunity']"),
              d.get("system:remoteSettings:readOnlyCommunity") + "\n");
    const std::string some = confctl_ok(d, {"get", "system:timeSettings", "--json"});
    EXPECT_EQ(python_json(d, some, "sorted(d)[0] + ' ' + str(len(d))"), "system:timeSettings:customNtpServer 5\n");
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

// Every command the planner writes is one the shell runs.
TEST(ConfctlTable, EveryCommandIsAShellCommand)
{
    for (const std::string& path : confctl::command_paths())
        EXPECT_NE(shell::find_command(path), nullptr) << path;
}

}  // namespace

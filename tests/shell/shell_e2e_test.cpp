// The real shell on a temporary device root: piped input, exact output, exit
// status, the system fall-back in the menu directory, and prompts on a
// pseudo-terminal.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "harness.h"

using lxtest::run_cli;
using lxtest::TempRoot;

TEST(ShellE2E, PipedTranscripts)
{
    TempRoot root;
    struct { const char* input; const char* output; } cases[] = {
        {"", ""},
        {"\n   \n", ""},
        {"show\n", "\tconfiguration interface system\n"},
        {"  show  \n", "\tconfiguration interface system\n"},
        {"config interface wlan\n", "usage: config interface wlan  [2.4GHz]\n"},
        {"config\ninterface wlan 1 security-profile\n", " usage: config interface wlan 1 security-profile [1-8]\n"},
        {"cd /etc\ncd\n", ""},
        {"echo hello   world\n", "hello world\n"},
        {"batch nothere\nshow\n", "unable to open file\n \tconfiguration interface system\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.input);
        auto r = run_cli(root, c.input);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.output);
    }
}

TEST(ShellE2E, FallBackRunsInTheMenuDirectory)
{
    TempRoot root;
    auto r = run_cli(root, "pwd\nls\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find(root.path() + "/home/cli/menu\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("config\n"), std::string::npos);
    EXPECT_EQ(r.out.find(".tree"), std::string::npos);
}

TEST(ShellE2E, ExitAndEndOfInput)
{
    TempRoot root;
    // "exit" in a menu goes to the interpreter; in the top menu it ends the shell.
    auto r = run_cli(root, "config\nexit\nend\nexit\nshow\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("config"), std::string::npos);  // the interpreter's complaint
    EXPECT_EQ(r.out.find("configuration interface system"), std::string::npos);
    // A final line without a newline is not run.
    r = run_cli(root, "show");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
}

TEST(ShellE2E, HelpRunsTheTreeProgram)
{
    TempRoot root;
    auto r = run_cli(root, "help\n?\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("config interface wlan 2.4GHz security-profile 8"), std::string::npos);
    EXPECT_NE(r.out.find("Usage:password [password_string]"), std::string::npos);
}

TEST(ShellE2E, BatchFileInTheMenuDirectory)
{
    TempRoot root;
    // File lines that name no command go to the interpreter, in the menu's directory.
    root.write("home/cli/menu/cmds", "echo  batched\n");
    auto r = run_cli(root, "< cmds\nbatch cmds\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "batched\nbatched\n");
}

TEST(ShellE2E, MenuTreeHasEveryMenu)
{
    TempRoot root;
    for (const char* dir : {"config", "config/ip", "config/vlan", "config/dhcp", "config/radius", "config/snmp",
                            "config/log", "config/time", "config/remote", "config/interface/wlan/2.4GHz",
                            "config/interface/wlan/2.4GHz/station-profile/1",
                            "config/interface/wlan/2.4GHz/security-profile/8", "config/interface/wlan/2.4GHz/wmm",
                            "config/interface/wlan/2.4GHz/wireless-bridge",
                            "config/interface/wlan/2.4GHz/wireless-bridge/security-profile/4"}) {
        SCOPED_TRACE(dir);
        EXPECT_EQ(access(root.file(std::string("home/cli/menu/") + dir).c_str(), X_OK), 0);
    }
    EXPECT_EQ(access(root.file("home/cli/menu/.tree").c_str(), X_OK), 0);
    EXPECT_EQ(access(root.file("home/cli/menu/config/interface/wlan/2.4GHz/channel").c_str(), F_OK), 0);
}

namespace {

// Types lines into the shell on a pseudo-terminal and collects the screen
// output until the shell ends.
std::pair<std::string, int> run_on_pty(const TempRoot& root, const std::vector<std::string>& lines)
{
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        setenv("LUMBRIX_ROOT", root.path().c_str(), 1);
        execl(lxtest::bin("cli").c_str(), "cli", static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string out;
    std::size_t next = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        pollfd pfd{master, POLLIN, 0};
        int n = poll(&pfd, 1, 200);
        if (n > 0) {
            char buf[1024];
            ssize_t got = read(master, buf, sizeof buf);
            if (got <= 0)
                break;
            out.append(buf, static_cast<std::size_t>(got));
        } else if (n == 0 && next < lines.size()) {
            // Quiet: the shell waits at its prompt.
            std::string l = lines[next++] + "\r";
            if (write(master, l.data(), l.size()) < 0)
                break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            break;
        }
    }
    close(master);
    int st = 0;
    waitpid(pid, &st, 0);
    return {out, WIFEXITED(st) ? WEXITSTATUS(st) : -1};
}

}  // namespace

TEST(ShellE2E, PromptsOnATerminal)
{
    TempRoot root;
    auto [out, status] = run_on_pty(root, {"config", "ip", "end", "end", "exit"});
    EXPECT_EQ(status, 0);
    std::size_t pos = 0;
    for (const char* p : {"Lumbrix#", "Lumbrix(conf)#", "Lumbrix(conf-ip)#", "Lumbrix(conf)#", "Lumbrix#"}) {
        SCOPED_TRACE(p);
        pos = out.find(p, pos);
        ASSERT_NE(pos, std::string::npos) << out;
        pos += std::string(p).size();
    }
}

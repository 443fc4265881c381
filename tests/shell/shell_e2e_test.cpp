// The real shell on a temporary device root: piped input, exact output, exit
// status, the system fall-back in the menu directory, and prompts on a
// pseudo-terminal. A root without a daemon: nothing here asks the store.
#include <gtest/gtest.h>

#include <unistd.h>

#include "harness.h"
#include "pty.h"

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

TEST(ShellE2E, PromptsOnATerminal)
{
    TempRoot root;
    lxtest::Pty pty({lxtest::bin("cli")}, root.path());
    ASSERT_TRUE(pty.expect("Lumbrix#"));
    struct { const char* line; const char* prompt; } steps[] = {
        {"config", "Lumbrix(conf)#"}, {"ip", "Lumbrix(conf-ip)#"}, {"end", "Lumbrix(conf)#"}, {"end", "Lumbrix#"},
    };
    for (auto& s : steps) {
        SCOPED_TRACE(s.line);
        pty.send(std::string(s.line) + "\r");
        EXPECT_TRUE(pty.expect(s.prompt)) << pty.output();
    }
    pty.send("exit\r");
    EXPECT_EQ(pty.wait_exit(), 0);
}

// The real shell on a pseudo-terminal and on pipes: editing keys, history,
// completion against the generated menu tree, the terminal's own characters,
// and the inactivity time-out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "device.h"
#include "pty.h"

namespace {

using lxtest::keys::ctl;
using namespace std::chrono_literals;

struct Shell {
    lxtest::Device device;
    lxtest::Pty pty{{lxtest::bin("cli")}, device.root().path()};
    std::string prompt;  // the top menu's: the device's AP name and "#"

    Shell()
    {
        EXPECT_TRUE(pty.expect("#", 10000)) << pty.output();
        prompt = pty.output().substr(pty.output().find_last_of('\n') + 1);
    }
    // Types a line and waits for the next prompt. Redraws show the prompt
    // too; only the accepted line ends with a line break.
    void line(const std::string& keys)
    {
        pty.send(keys + "\r");
        EXPECT_TRUE(pty.expect("\r\n") && pty.expect(prompt)) << pty.output();
    }
};

TEST(TerminalEditing, CompletionOnTheMenuTree)
{
    Shell sh;
    sh.pty.send("config interface wl\t");
    ASSERT_TRUE(sh.pty.expect("an "));
    EXPECT_EQ(sh.pty.screen().cursor_row(), sh.prompt + "config interface wlan");
    EXPECT_EQ(sh.pty.screen().cursor_col(), (sh.prompt + "config interface wlan ").size());
    sh.line("");
    EXPECT_NE(sh.pty.output().find("usage: config interface wlan  [2.4GHz]"), std::string::npos);

    // Several matches with nothing shared: listed under the line, a bell.
    sh.pty.send("config i\t");
    EXPECT_TRUE(sh.pty.wait_until([](const lxtest::Screen& s) { return s.bells() == 1; }));
    EXPECT_NE(sh.pty.screen().text().find("\ninterface   ip\n" + sh.prompt + "config i"), std::string::npos)
        << sh.pty.screen().text();
    // No match: a bell and the line as it was.
    sh.pty.send(std::string(1, ctl('U')) + "nosuchword\t");
    EXPECT_TRUE(sh.pty.wait_until([](const lxtest::Screen& s) { return s.bells() == 2; }));
    EXPECT_EQ(sh.pty.screen().cursor_row(), sh.prompt + "nosuchword");

    // Inside a menu the words complete from that menu's directory.
    sh.pty.send(std::string(1, ctl('U')) + "config\r");
    ASSERT_TRUE(sh.pty.expect("(conf)#"));
    sh.pty.send("apn\t");
    EXPECT_TRUE(sh.pty.wait_until([](const lxtest::Screen& s) { return s.cursor_row().ends_with("(conf)#apname"); }))
        << sh.pty.screen().text();
}

TEST(TerminalEditing, InsertDeleteAndMotionKeys)
{
    Shell sh;
    // Ctrl-A, Ctrl-D, Ctrl-F, Ctrl-E and erase build "echo abc".
    sh.line("xech abcc" + std::string{ctl('A'), ctl('D'), ctl('F'), ctl('F'), ctl('F')} + "o" +
            std::string{ctl('E')} + "\x7f");
    EXPECT_TRUE(sh.pty.output().find("\nabc\r\n") != std::string::npos) << sh.pty.output();

    // Ctrl-K kills the rest, Ctrl-Y puts it back at the cursor.
    sh.pty.send("echo one two" + std::string{ctl('A')} + "\x1b" "f" + std::string{ctl('K')});
    sh.pty.send(" 3" + std::string{ctl('Y')});
    EXPECT_TRUE(sh.pty.expect_row(sh.prompt + "echo 3 one two")) << sh.pty.screen().text();
    sh.line("");
    EXPECT_TRUE(sh.pty.output().ends_with("\n3 one two\r\n" + sh.prompt)) << sh.pty.output();

    // Arrow keys move; typing in the middle redraws the tail.
    sh.pty.send("echo ac" + lxtest::keys::left + "b");
    EXPECT_TRUE(sh.pty.expect_row(sh.prompt + "echo abc")) << sh.pty.screen().text();
    EXPECT_EQ(sh.pty.screen().cursor_col(), (sh.prompt + "echo ab").size());
}

// Window-size signals break the shell's wait for keys again and again: each
// time it waits on, and no key is lost.
TEST(TerminalEditing, ResizeSignalsWhileTypingLoseNoKey)
{
    Shell sh;
    std::atomic<bool> stop{false};
    std::thread resizer([&] {
        while (!stop) {
            ::kill(sh.pty.pid(), SIGWINCH);
            std::this_thread::sleep_for(1ms);
        }
    });
    for (char c : std::string("echo storm")) {
        sh.pty.send(std::string(1, c));
        std::this_thread::sleep_for(3ms);
    }
    sh.pty.send("\r");
    const bool ran = sh.pty.expect("\nstorm\r\n");
    stop = true;
    resizer.join();
    EXPECT_TRUE(ran) << sh.pty.output();
    EXPECT_TRUE(sh.pty.expect(sh.prompt)) << sh.pty.output();
}

TEST(TerminalHistory, RecallAndSearch)
{
    Shell sh;
    sh.line("echo first");
    sh.line("echo second");
    sh.pty.send(lxtest::keys::up + lxtest::keys::up);
    EXPECT_TRUE(sh.pty.expect_row(sh.prompt + "echo first")) << sh.pty.screen().text();
    sh.line("");
    EXPECT_TRUE(sh.pty.output().ends_with("first\r\n" + sh.prompt)) << sh.pty.output();

    sh.pty.send(std::string{ctl('R')} + "sec");
    EXPECT_TRUE(sh.pty.expect_row("Search: sec")) << sh.pty.screen().text();
    sh.pty.send("\r");
    EXPECT_TRUE(sh.pty.expect_row(sh.prompt + "echo second")) << sh.pty.screen().text();
    sh.line("");
    EXPECT_TRUE(sh.pty.output().ends_with("second\r\n" + sh.prompt));
}

TEST(TerminalHistory, TwentyFirstLinePushesOutTheFirst)
{
    Shell sh;
    for (int i = 1; i <= 21; ++i)
        sh.line("echo l" + std::to_string(i));
    std::string ups;
    for (int i = 0; i < 20; ++i)
        ups += lxtest::keys::up;
    sh.pty.send(ups);
    EXPECT_TRUE(sh.pty.expect_row(sh.prompt + "echo l2")) << sh.pty.screen().text();
    const int bells = sh.pty.screen().bells();
    sh.pty.send(lxtest::keys::up);  // l1 is gone
    EXPECT_TRUE(sh.pty.wait_until([&](const lxtest::Screen& s) { return s.bells() == bells + 1; }));
    EXPECT_EQ(sh.pty.screen().cursor_row(), sh.prompt + "echo l2");
}

TEST(TerminalCharacters, EndOfFileInterruptAndQuit)
{
    {
        Shell sh;
        // Not on a non-empty line: there Ctrl-D deletes under the cursor.
        sh.line("xecho kept" + std::string{ctl('A'), ctl('D')});
        EXPECT_TRUE(sh.pty.output().ends_with("kept\r\n" + sh.prompt));
        // The interrupt character drops the line; the shell prompts again.
        sh.pty.send("echo dropped" + std::string{ctl('C')});
        EXPECT_TRUE(sh.pty.expect(sh.prompt));
        sh.line("echo alive");
        EXPECT_EQ(sh.pty.output().find("dropped\r\n"), std::string::npos);
        EXPECT_NE(sh.pty.output().find("alive\r\n"), std::string::npos);
        // On an empty line the end-of-file character ends the shell with 0.
        sh.pty.send(std::string{ctl('D')});
        EXPECT_EQ(sh.pty.wait_exit(), 0);
    }
    {
        Shell sh;
        sh.pty.send("echo x" + std::string{ctl('\\')});
        EXPECT_EQ(sh.pty.wait_exit(), 128 + SIGQUIT);
    }
}

TEST(TerminalCharacters, CommandsRunWithTheTerminalRestored)
{
    Shell sh;
    sh.line("stty -a");
    const std::string& out = sh.pty.output();
    for (const char* mode : {"icanon", "isig", "echo", "inpck"}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(out.find(std::string("-") + mode + " "), std::string::npos) << out;
    }
    EXPECT_NE(out.find("icanon"), std::string::npos) << out;
}

TEST(PlainInput, LinesWithAndWithoutTheFinalNewline)
{
    lxtest::Device d;
    EXPECT_EQ(d.run("echo a\n\necho b\n"), "a\nb\n");  // no prompts without a terminal
    EXPECT_EQ(d.run("echo a\necho b"), "a\n");         // no newline: not a line
}

// Each line the shell acts on is taken alone from a file or a pipe, so that
// whoever reads on starts just after it: a command the line starts, the
// line's confirmation, and whoever has the input once the shell has ended.
// The long line is longer than one read of a file.
TEST(PlainInput, EveryLaterReaderStartsJustAfterTheLine)
{
    const std::string word(3000, 'w');
    const std::string input = "read x; echo \"child read $x\"\nfor the child\n"
                              "config country germany\nno\n"
                              "echo " + word + "\nexit\nleft for the next reader\n";
    const std::string expected = "child read for the child\n"
                                 "country :germany\ncode :276\nChanged country/region is applied only after rebooting\n"
                                 "Do you want to apply the change and reboot now('yes' or 'no')? " +
                                 word + "\n";
    for (const bool file : {true, false}) {
        SCOPED_TRACE(file ? "file" : "pipe");
        lxtest::Device d;
        int in = -1;
        if (file) {
            d.root().write("tmp/batch", input);
            in = ::open(d.root().file("tmp/batch").c_str(), O_RDONLY | O_CLOEXEC);
        } else {
            int p[2];
            ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
            ASSERT_EQ(::write(p[1], input.data(), input.size()), ssize_t(input.size()));
            ::close(p[1]);
            in = p[0];
        }
        const int out = ::open(d.root().file("tmp/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(in, 0);
        ASSERT_GE(out, 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(in, 0);
            ::dup2(out, 1);
            ::dup2(out, 2);
            lxtest::exec_program({lxtest::bin("cli")}, d.root().path(), {});
        }
        ::close(out);
        int status = -1;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(d.root().read("tmp/out"), expected);
        std::string rest(256, '\0');
        rest.resize(std::size_t(std::max<ssize_t>(0, ::read(in, rest.data(), rest.size()))));
        ::close(in);
        EXPECT_EQ(rest, "left for the next reader\n");
        EXPECT_EQ(d.get("system:basicSettings:sysCountryRegion"), "840");
    }
}

TEST(InactivityTimeout, ArgumentsChecked)
{
    lxtest::Device d;
    lxtest::expect_lines(d, {
                                {"inactivity-logout-timeout abc", "enter a valid value\n"},
                                {"inactivity-logout-timeout ?", "enter a valid value\n"},
                                {"inactivity-logout-timeout -5", "enter a valid value\n"},
                                {"inactivity-logout-timeout", "\n\rinactivity-logout-timeout [value]\n\r\n"},
                                {"inactivity-logout-timeout 30", ""},
                            });
}

// An idle shell ends when the time-out expires, with status 0, and not
// before: also beyond what the terminal's own timer can hold (25.5 s).
TEST(InactivityTimeout, EndsTheIdleShellAfterTheWholeTime)
{
    for (int seconds : {1, 27}) {
        SCOPED_TRACE(seconds);
        Shell sh;
        sh.line("inactivity-logout-timeout " + std::to_string(seconds));
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(sh.pty.wait_exit(60000), 0);
        const auto lived = std::chrono::steady_clock::now() - start;
        EXPECT_GE(lived, std::chrono::seconds(seconds) - 100ms);
        EXPECT_LT(lived, std::chrono::seconds(seconds) + 3s);
    }
}

TEST(InactivityTimeout, KeysRestartTheWaitAndZeroSwitchesItOff)
{
    Shell sh;
    sh.line("inactivity-logout-timeout 2");
    for (int i = 0; i < 3; ++i) {  // 3 s of typing, never 2 s idle
        std::this_thread::sleep_for(1s);
        sh.pty.send("x");
    }
    sh.pty.send(std::string{ctl('U')});
    sh.line("inactivity-logout-timeout 0");
    EXPECT_EQ(sh.pty.wait_exit(3000), -1);  // still there
}

// A hang-up ends the shell with status 0: at once at the prompt, and after
// the command that is running, whose set is never left without its save.
TEST(HangUp, EndsTheShellButNeverHalfACommand)
{
    for (int delay_ms : {0, 2, 5, 10, 20}) {
        SCOPED_TRACE(delay_ms);
        Shell sh;
        const std::string value = std::to_string(200 + delay_ms);
        sh.pty.send("config interface wlan 2.4GHz beacon-interval " + value + "\r");
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        ::kill(sh.pty.pid(), SIGHUP);
        EXPECT_EQ(sh.pty.wait_exit(), 0);
        // What the daemon holds is what it saved: the command ran whole or not at all.
        const std::string shown = sh.device.one("show interface wlan 2.4GHz configuration");
        const bool live = shown.find("beacon-interval " + value + "\n") != std::string::npos;
        const bool saved = sh.device.saved().find(":beaconInterval " + value + "\n") != std::string::npos;
        EXPECT_EQ(live, saved);
    }
    Shell idle;
    ::kill(idle.pty.pid(), SIGHUP);
    EXPECT_EQ(idle.pty.wait_exit(1000), 0);
}

}  // namespace

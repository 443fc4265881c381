// The shell as the command of a real SSH session: sshd on loopback forces
// every login into the shell on a test device, and the client runs on the
// pseudo-terminal harness, so what is checked is what an administrator's
// terminal shows. Skipped, saying why, where sshd cannot start.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <thread>

#include "device.h"
#include "pty.h"
#include "sshd.h"

namespace {

using lxtest::Screen;
using lxtest::keys::ctl;
using namespace std::chrono_literals;

const std::string prompt = "Lumbrix#";
const std::string home = "\x1b[H", end = "\x1b[F", del = "\x1b[3~";

struct Remote {
    lxtest::Device device;
    lxtest::SshServer sshd{device.root()};
};

#define SKIP_WITHOUT_SSHD(remote)                                                                   \
    if (!(remote).sshd.failure().empty())                                                           \
    GTEST_SKIP() << "sshd cannot start here: " << (remote).sshd.failure()

// One login: the client on a fresh 80x24 terminal, waiting for the prompt.
struct Session {
    lxtest::Pty term;
    explicit Session(const Remote& r) : term(r.sshd.client(), "")
    {
        EXPECT_TRUE(term.expect(prompt, 20000)) << term.output();
    }
    // Index of the last row that starts with the top menu's prompt.
    std::size_t prompt_row() const
    {
        const Screen& s = term.screen();
        std::size_t at = 0;
        for (std::size_t r = 0; r < s.row_count(); ++r)
            if (s.row(r).starts_with(prompt))
                at = r;
        return at;
    }
    // Sends a line and waits for a fresh prompt under it.
    void line(const std::string& keys)
    {
        const std::size_t before = prompt_row();
        term.send(keys + "\r");
        EXPECT_TRUE(term.wait_until([&](const Screen& s) {
            return s.cursor_row() == prompt && s.cursor_line() > before;
        })) << term.screen().text();
    }
    bool shows(const std::string& text, int ms = 10000)
    {
        return term.wait_until([&](const Screen& s) { return s.text().find(text) != std::string::npos; }, ms);
    }
};

// The session's processes, once they have had up to 5 s to end.
std::vector<pid_t> left_behind(const Remote& r)
{
    std::vector<pid_t> left;
    for (int i = 0; i < 100; ++i) {
        left = r.sshd.session_processes();
        if (left.empty())
            break;
        std::this_thread::sleep_for(50ms);
    }
    return left;
}

TEST(SshSession, TranscriptOfAnAdministratorsSession)
{
    Remote r;
    SKIP_WITHOUT_SSHD(r);
    Session s(r);

    // A command and its output.
    s.line("show system");
    EXPECT_TRUE(s.shows("apname Lumbrix")) << s.term.screen().text();

    // Tab completes from the menu tree; the line then runs.
    s.term.send("config interface wl\t");
    EXPECT_TRUE(s.term.expect_row(prompt + "config interface wlan")) << s.term.screen().text();
    s.line("");
    EXPECT_TRUE(s.shows("usage: config interface wlan  [2.4GHz]"));

    // Up recalls it; the kill character clears it again.
    s.term.send(lxtest::keys::up);
    EXPECT_TRUE(s.term.expect_row(prompt + "config interface wlan")) << s.term.screen().text();
    s.term.send(std::string(1, ctl('U')));
    EXPECT_TRUE(s.term.expect_row(prompt));

    // Home, Delete and End as a terminal sends them.
    s.line("xecho hi" + home + del + end + " there");
    EXPECT_TRUE(s.shows("\nhi there\n")) << s.term.screen().text();

    // A 150-character line at 80 columns, then at 40, edited there, and
    // back at 80: the screen shows it whole from the prompt's row each time.
    std::string text = "echo ";
    for (int i = 0; i < 145; ++i)
        text += static_cast<char>('a' + i % 26);
    const std::size_t row = s.prompt_row();
    auto drawn = [&](const std::string& line, std::size_t cursor, std::size_t width) {
        return [&, line, cursor, width](const Screen& sc) {
            const std::size_t at = prompt.size() + cursor;
            return sc.joined(row) == prompt + line && sc.cursor_line() == row + at / width &&
                   sc.cursor_col() == at % width;
        };
    };
    s.term.send(text);
    EXPECT_TRUE(s.term.wait_until(drawn(text, 150, 80))) << s.term.screen().text();
    s.term.resize(24, 40);
    EXPECT_TRUE(s.term.wait_until(drawn(text, 150, 40))) << s.term.screen().text();
    std::string lefts;
    for (int i = 0; i < 70; ++i)
        lefts += lxtest::keys::left;
    s.term.send(lefts + "X");
    std::string edited = text;
    edited.insert(80, "X");
    EXPECT_TRUE(s.term.wait_until(drawn(edited, 81, 40))) << s.term.screen().text();
    s.term.resize(24, 80);
    EXPECT_TRUE(s.term.wait_until(drawn(edited, 81, 80))) << s.term.screen().text();
    s.line(end);
    EXPECT_TRUE(s.shows(edited.substr(5, 70))) << s.term.screen().text();

    // International text: typed, stored, shown.
    const std::string ssid = "Caf\xc3\xa9\xe6\x97\xa5\xe6\x9c\xac";
    s.line("config interface wlan 2.4GHz security-profile 1 ssid " + ssid);
    EXPECT_TRUE(s.shows(prompt + "config interface wlan 2.4GHz security-profile 1 ssid " + ssid + "\n"));
    s.line("show interface wlan 2.4GHz configuration");
    EXPECT_TRUE(s.shows("ssid " + ssid + "\n")) << s.term.screen().text();
    EXPECT_NE(r.device.saved().find(":vap0:ssid " + ssid + "\n"), std::string::npos);

    // A line with a secret runs but Up never shows it.
    s.line("config snmp read-community s3cret");
    s.term.send(lxtest::keys::up);
    EXPECT_TRUE(s.term.expect_row(prompt + "show interface wlan 2.4GHz configuration")) << s.term.screen().text();
    s.term.send(std::string(1, ctl('U')));

    // exit ends the shell and with it the session.
    s.term.send("exit\r");
    EXPECT_EQ(s.term.wait_exit(10000), 0);
}

// The connection drops in the middle of a long listing: the session's
// processes all end, the shell among them, and the device keeps its
// configuration whole.
TEST(SshSession, HangUpInTheMiddleOfAListingLeavesNothingBehind)
{
    Remote r;
    SKIP_WITHOUT_SSHD(r);
    std::string log;
    for (int i = 0; i < 60000; ++i)
        log += "Dec 13 06:00:00 lumbrix daemon: event number " + std::to_string(i) + " of a long log\n";
    r.device.root().write("var/log/messages", log);
    const std::string config = r.device.saved();
    {
        Session s(r);
        ASSERT_FALSE(r.sshd.session_processes().empty());
        s.term.send("show log\r");
        ASSERT_TRUE(s.term.expect("event number 100 ")) << s.term.output().substr(0, 2000);
        ::kill(s.term.pid(), SIGKILL);  // the client is gone mid-listing
        EXPECT_EQ(s.term.wait_exit(5000), 128 + SIGKILL);
    }
    const std::vector<pid_t> left = left_behind(r);
    EXPECT_TRUE(left.empty()) << left.size() << " processes left, the first " << left.front();
    EXPECT_EQ(r.device.saved(), config);
}

// Two administrators change different settings at the same time: each sees
// the other's saved change, and both changes are saved.
TEST(SshSession, TwoAdministratorsAtOnce)
{
    Remote r;
    SKIP_WITHOUT_SSHD(r);
    Session a(r), b(r);
    a.term.send("config interface wlan 2.4GHz security-profile 1 ssid first\r");
    b.term.send("config interface wlan 2.4GHz beacon-interval 200\r");
    for (Session* s : {&a, &b})
        EXPECT_TRUE(s->term.wait_until([](const Screen& sc) { return sc.cursor_row() == prompt && sc.cursor_line() > 0; }));
    a.line("show interface wlan 2.4GHz configuration");
    EXPECT_TRUE(a.shows("beacon-interval 200\n")) << a.term.screen().text();
    b.line("show interface wlan 2.4GHz configuration");
    EXPECT_TRUE(b.shows("ssid first\n")) << b.term.screen().text();
    const std::string saved = r.device.saved();
    EXPECT_NE(saved.find(":vap0:ssid first\n"), std::string::npos);
    EXPECT_NE(saved.find(":beaconInterval 200\n"), std::string::npos);
    a.term.send("exit\r");
    b.term.send("exit\r");
    EXPECT_EQ(a.term.wait_exit(10000), 0);
    EXPECT_EQ(b.term.wait_exit(10000), 0);
}

// The inactivity time-out ends the shell, and the connection closes with it.
TEST(SshSession, InactivityTimeOutClosesTheConnection)
{
    Remote r;
    SKIP_WITHOUT_SSHD(r);
    Session s(r);
    s.line("inactivity-logout-timeout 1");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(s.term.wait_exit(10000), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 900ms);
    EXPECT_TRUE(left_behind(r).empty());
}

}  // namespace

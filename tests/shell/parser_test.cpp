// The walker: a line typed in a menu maps to a handler call with its command
// text, a menu change, a special word or a line for the system interpreter.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "parser.h"
#include "shell.h"

using namespace shell;

namespace {

// A parser whose hooks record what would be run instead of running it, so each test can inspect
// the calls and interpreter lines that a walk produced.
struct Walk {
    // The handler's element name and the command text it received, joined by a bar, so one string
    // holds both.
    std::vector<std::string> calls;    // "name|text"
    std::vector<std::string> systems;  // lines for the interpreter
    Parser parser;

    // The first hook gets the matched command's elements and the built text. The second gets a
    // line meant for the interpreter and returns 0 as its status.
    Walk()
        : parser(ParserHooks{
              [this](const CmdElements& c, std::string& text) { calls.push_back(c.name + "|" + text); },
              [this](const std::string& line) {
                  systems.push_back(line);
                  return 0;
              }})
    {
        // pmt, prompt and menupath are shared across the shell, and tests change pmt, so each Walk
        // resets them to put the parser back at the top menu before start().
        pmt = "Lumbrix";
        prompt = "Lumbrix#";
        menupath.clear();
        parser.start();
    }
    // Each line is passed through normalise first, the same way in every test, before it reaches
    // process_line.
    void lines(std::initializer_list<std::string> ls)
    {
        for (const auto& l : ls)
            parser.process_line(normalise(l));
    }
};

}  // namespace

// "end" goes up one menu at a time, so leaving a security profile returns to the wlan menu and not
// to config. No handler or interpreter call is made on the way.
TEST(Parser, MenusAndPrompts)
{
    Walk w;
    struct { const char* line; const char* prompt; const char* menu; } steps[] = {
        {"config", "Lumbrix(conf)#", "config"},
        {"ip", "Lumbrix(conf-ip)#", "config ip"},
        {"end", "Lumbrix(conf)#", "config"},
        {"interface wlan 2.4GHz security-profile 3", "Lumbrix(conf-if-wlan2.4-security3)#",
         "config interface wlan 2.4GHz security-profile 3"},
        {"end", "Lumbrix(conf-if-wlan2.4)#", "config interface wlan 2.4GHz"},
        {"wireless-bridge security-profile 2", "Lumbrix(conf-if-wlan2.4-br-security2)#",
         "config interface wlan 2.4GHz wireless-bridge security-profile 2"},
        {"end", "Lumbrix(conf-if-wlan2.4-br)#", "config interface wlan 2.4GHz wireless-bridge"},
        {"end", "Lumbrix(conf-if-wlan2.4)#", "config interface wlan 2.4GHz"},
        {"end", "Lumbrix(conf)#", "config"},
        {"end", "Lumbrix#", ""},
    };
    for (auto& s : steps) {
        SCOPED_TRACE(s.line);
        w.lines({s.line});
        EXPECT_EQ(prompt, s.prompt);
        EXPECT_EQ(menupath, s.menu);
    }
    EXPECT_TRUE(w.calls.empty());
    EXPECT_TRUE(w.systems.empty());
}

TEST(Parser, LeafCallsCarryTheCommandText)
{
    struct { std::vector<std::string> lines; std::string call; } cases[] = {
        {{"config ip address 10.0.0.5 255.255.255.0"},
         "config ip address|config ip address 10.0.0.5 255.255.255.0"},
        {{"config ip", "address 10.0.0.5 255.255.255.0"}, "config ip address|config ip address 10.0.0.5 255.255.255.0"},
        {{"config  ip   address  1.2.3.4"}, "config ip address|config ip address  1.2.3.4"},
        {{"   show system   "}, "show system|show system"},
        {{"config interface wlan 2.4GHz channel 6"},
         "config interface wlan 2.4GHz channel|config interface wlan 2.4GHz channel 6"},
        {{"config apname my  ap "}, "config apname|config apname my  ap"},
        {{"password"}, "password|password"},
        {{"cd /tmp x"}, "cd|cd /tmp x"},
        {{"config", "interface wlan 2.4GHz security-profile 2", "ssid a b"},
         "config interface wlan 2.4GHz security-profile 2 ssid|config interface wlan 2.4GHz security-profile 2 ssid a b"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.lines.back());
        Walk w;
        for (const auto& l : c.lines)
            w.parser.process_line(normalise(l));
        ASSERT_EQ(w.calls.size(), 1u);
        EXPECT_EQ(w.calls[0], c.call);
        EXPECT_TRUE(w.systems.empty());
    }
}

TEST(Parser, StaysInTheMenuAfterACommand)
{
    Walk w;
    w.lines({"config ip", "address 1.2.3.4 255.0.0.0"});
    EXPECT_EQ(prompt, "Lumbrix(conf-ip)#");
    // Changing pmt takes effect in the next prompt that is built, not in the current one.
    pmt = "AP-1";  // as the AP-name command does
    w.lines({"end", "end"});
    EXPECT_EQ(prompt, "AP-1#");
    w.lines({"config"});
    EXPECT_EQ(prompt, "AP-1(conf)#");
}

// Lines that match no handler go to the interpreter: plain words, a menu path cut short ("config
// interface"), "exit" below the top menu, and an unknown word under a menu. help and ? both run
// ./.tree. A lone "." produces no call at all.
TEST(Parser, FallBackAndSpecialWords)
{
    struct { std::vector<std::string> lines; std::vector<std::string> systems; } cases[] = {
        {{"ls -l"}, {"ls -l"}},
        {{"echo  a   b"}, {"echo a b"}},
        {{"config interface"}, {"config interface"}},
        {{"config", "exit"}, {"config exit"}},
        {{"help"}, {"./.tree"}},
        {{"?"}, {"./.tree"}},
        {{"config ip foo"}, {"config ip foo"}},
        {{"batch"}, {"batch"}},
        {{"show", "config interface wlan", "."}, {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.lines.back());
        Walk w;
        // Usage text printed during the walk is captured and thrown away, so only the hook records
        // are checked.
        testing::internal::CaptureStdout();
        for (const auto& l : c.lines)
            w.parser.process_line(normalise(l));
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(w.systems, c.systems);
        EXPECT_TRUE(w.calls.empty());
    }
}

TEST(Parser, UsageWords)
{
    Walk w;
    testing::internal::CaptureStdout();
    w.lines({"show", "config interface wlan", "config", "interface wlan 0 security-profile",
             "interface wlan 1 security-profile", "end"});
    // Two spaces before [2.4GHz] and a leading space on the profile usages are part of the
    // expected text. The last "end" returns to the top menu.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\tconfiguration interface system\n"
              "usage: config interface wlan  [2.4GHz]\n"
              " usage: config interface wlan 0 security-profile [1-8]\n"
              " usage: config interface wlan 1 security-profile [1-8]\n");
    EXPECT_EQ(prompt, "Lumbrix#");
}

TEST(Parser, ExitOnlyInTheTopMenu)
{
    Walk w;
    // At the top menu "exit" throws EndShell, while inside a menu it goes to the interpreter
    // instead.
    EXPECT_THROW(w.lines({"exit"}), EndShell);
    Walk inner;
    inner.lines({"config"});
    EXPECT_NO_THROW(inner.lines({"exit"}));
}

TEST(Parser, LongLinesAndNames)
{
    // A 5000-character argument, a 300-character prompt name and a line of 400 extra words all
    // pass through whole.
    Walk w;
    std::string arg(5000, 'x');
    w.lines({"config apname " + arg});
    ASSERT_EQ(w.calls.size(), 1u);
    EXPECT_EQ(w.calls[0], "config apname|config apname " + arg);
    pmt = std::string(300, 'A');
    w.lines({"config"});
    EXPECT_EQ(prompt, pmt + "(conf)#");
    std::string words;
    for (int i = 0; i < 400; ++i)
        words += " word";
    w.lines({"end", "foo" + words});
    ASSERT_EQ(w.systems.size(), 1u);
    EXPECT_EQ(w.systems[0], "foo" + words);
}

TEST(Parser, BatchAndRedirect)
{
    // Batch file names are relative, so the test works in a fresh directory of its own.
    char dir[] = "/tmp/lxb.XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    ASSERT_EQ(chdir(dir), 0);
    // The blank line is skipped, and "last" has no final newline, so it is not run. Lines that
    // name no command go to the interpreter.
    std::ofstream("cmds") << "show system\npassword\nconfig ip address 1.2.3.4 255.0.0.0\nbogus  words\n\nlast";
    std::ofstream("ipset") << "address 10.0.0.5 255.255.255.0\n";
    std::ofstream("f") << "system\n";

    Walk w;
    w.lines({"batch cmds"});
    EXPECT_EQ(w.calls, (std::vector<std::string>{"show system|show system", "password|password",
                                                  "config ip address|config ip address 1.2.3.4 255.0.0.0"}));
    EXPECT_EQ(w.systems, std::vector<std::string>{"bogus words"});  // "last" has no newline: not run

    Walk r;
    r.lines({"< cmds"});
    EXPECT_EQ(r.calls.size(), 3u);

    Walk sub;
    // A batch run from a menu line runs each file line under that menu, so "system" becomes "show
    // system".
    sub.lines({"show batch f"});
    EXPECT_EQ(sub.calls, std::vector<std::string>{"show system|show system"});

    Walk ip;
    ip.lines({"config ip"});
    // The test changes back to dir after entering the menu, so that the relative name ipset
    // resolves there.
    ASSERT_EQ(chdir(dir), 0);
    ip.lines({"batch ipset"});
    EXPECT_EQ(ip.calls.back(), "config ip address|config ip address 10.0.0.5 255.255.255.0");
    EXPECT_EQ(prompt, "Lumbrix(conf-ip)#");

    Walk missing;
    testing::internal::CaptureStdout();
    missing.lines({"batch nothere"});
    // The missing-file message ends in a space after the newline.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "unable to open file\n ");
    std::filesystem::remove_all(dir);
}

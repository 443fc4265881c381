// The command line of every program: --version prints the one project
// version, --help says what the program does, an unknown option is misuse
// (status 2) and does nothing else.
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "device.h"

namespace {

using lxtest::bin;
using lxtest::run_program;
using lxtest::TempRoot;

namespace fs = std::filesystem;

// The built programs; the companion programs where they have been built.
const char* const kPrograms[] = {"cli",    "confd",       "db_enc", "mkroot", "printmd",
                                 "date_sh", "maintenance", "reboot", "mkfw",   "confctl"};

TEST(ProgramOptions, VersionHelpAndUnknownOption)
{
    TempRoot root;
    for (const char* name : kPrograms) {
        if (::access(bin(name).c_str(), X_OK) != 0)
            continue;
        SCOPED_TRACE(name);
        auto v = run_program(root, {bin(name), "--version"});
        EXPECT_EQ(v.status, 0);
        EXPECT_EQ(v.out, std::string(name) + " " LX_EXPECTED_VERSION "\n");

        auto h = run_program(root, {bin(name), "--help"});
        EXPECT_EQ(h.status, 0);
        EXPECT_NE(h.out.find("sage:"), std::string::npos) << h.out;
        EXPECT_NE(h.out.find("--version"), std::string::npos) << h.out;

        auto bad = run_program(root, {bin(name), "--no-such-option"});
        EXPECT_EQ(bad.status, 2);
        EXPECT_NE(bad.out.find("--no-such-option"), std::string::npos) << bad.out;
    }
    // Neither the daemon nor the shell started: nothing listens, nothing logged.
    EXPECT_FALSE(fs::exists(root.file("tmp/confd_get")));
    EXPECT_EQ(root.read("var/log/messages").find("confd"), std::string::npos);
}

// The maintenance utilities answer under each device name; the upgrade URL
// is the operator's text, so there a lone "--help" stays a (refused) URL.
TEST(ProgramOptions, MaintenanceUtilitiesUnderTheirDeviceNames)
{
    TempRoot root;
    for (const char* name : {"ftpput", "verify-config.sh", "firmware-upgrade-tftp"}) {
        SCOPED_TRACE(name);
        auto v = run_program(root, {root.file(std::string("usr/local/bin/") + name), "--version"});
        EXPECT_EQ(v.status, 0);
        EXPECT_EQ(v.out, std::string(name) + " " LX_EXPECTED_VERSION "\n");
    }
    auto url = run_program(root, {root.file("usr/local/bin/firmware-upgrade-wget"), "--help"});
    EXPECT_NE(url.status, 0);
    EXPECT_EQ(url.out.find("Usage"), std::string::npos) << url.out;
    EXPECT_NE(root.read("var/log/messages").find("firmware-upgrade-wget"), std::string::npos);
}

// A mistyped option never becomes a device root of that name.
TEST(ProgramOptions, MkrootRefusesATargetThatLooksLikeAnOption)
{
    TempRoot root;
    const fs::path here = fs::current_path();
    struct Case {
        std::vector<std::string> args;
        int status;
    } const cases[] = {
        {{"--help"}, 0},
        {{"-x"}, 2},
        {{"--", "-x"}, 2},
        {{"--provision"}, 2},
        {{}, 2},
        {{"a", "b"}, 2},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{bin("mkroot")};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        auto r = run_program(root, argv);
        EXPECT_EQ(r.status, c.status) << c.args.size() << r.out;
    }
    for (const char* made : {"--help", "-x", "--provision", "a"})
        EXPECT_FALSE(fs::exists(here / made)) << made;
    EXPECT_NE(run_program(root, {bin("mkroot"), "--", "-x"}).out.find("./-x"), std::string::npos);
}

// The shell's own options end it before any session: no prompt, no store
// connection; with no option its piped session is unchanged.
TEST(ProgramOptions, ShellSessionUnchangedWithoutOptions)
{
    lxtest::Device d;
    auto help = run_program(d.root(), {bin("cli"), "--help"}, "show\n");
    EXPECT_EQ(help.out.find("Lumbrix#"), std::string::npos);
    EXPECT_EQ(d.run("show\n"), "\tconfiguration interface system\n");
}

}  // namespace

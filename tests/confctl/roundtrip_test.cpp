// The round trip as a property over random configurations drawn from the
// daemon's settings model: export, factory reset, batch, and every setting
// is back except the secrets the export left out; and the batch of a diff
// turns one configuration into the other.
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

// For each of six seeds the device gets random settings, is exported, reset to factory and fed the
// export as a batch; the running configuration must then equal the one captured before the export.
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
        // A difference line begins with the setting's name up to its first space; lines whose name
        // skipped_in lists for this export are dropped, so only settings the export carried must
        // match.
        std::erase_if(diff, [&](const std::string& line) { return skipped.contains(line.substr(0, line.find(' '))); });
        EXPECT_TRUE(diff.empty()) << "export:\n"
                                  << exported << "\nshell said:\n"
                                  << out << "\ndiffers:\n"
                                  << ::testing::PrintToString(diff);
    }
}

TEST(ConfctlDiff, BatchOfTheDiffTurnsAIntoB)
{
    for (unsigned seed = 11; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Device d;
        Generator g(seed);
        randomize(d, g);
        const Config a = running(d);
        // A's raw var/config text is copied to a.conf, both as the file the diff compares against
        // and so A can later be written back verbatim.
        const std::string a_file = d.root().read("var/config");
        d.root().write("a.conf", a_file);
        // B: a few more random settings over A.
        randomize(d, g);
        const Config b = running(d);
        const std::string diff = confctl_ok(d, {"diff", d.root().file("a.conf"), "running"});
        // Comparing running with itself must yield no line starting "config", so an empty change
        // set produces no commands.
        EXPECT_EQ(confctl_ok(d, {"diff", "running", "running"}).find("\nconfig"), std::string::npos);
        // Back to A, then the diff's batch.
        d.root().write("var/config", a_file);
        // The restart makes the daemon load A from var/config again; the assertion checks that
        // before the batch runs, so leftover B settings cannot pass as the batch's work.
        d.daemon().restart();
        ASSERT_TRUE(differences(a, running(d), true).empty());
        const std::string out = run_batch(d, diff);
        std::vector<std::string> left = differences(b, running(d), false);
        const auto skipped = skipped_in(diff);
        std::erase_if(left, [&](const std::string& l) { return skipped.contains(l.substr(0, l.find(' '))); });
        EXPECT_TRUE(left.empty()) << "diff:\n" << diff << "\nshell said:\n" << out << ::testing::PrintToString(left);
    }
}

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
    // This checks the reset really reached factory, so a later match proves the batch restored the
    // settings.
    ASSERT_EQ(running(d), factory);
    // PATH is set to LX_BIN_DIR so the sealed-secret lines handed to the device's interpreter can
    // find confctl.
    run_batch(d, exported, "PATH=" + std::string(LX_BIN_DIR));
    // Nothing is filtered here: with --secrets=sealed every setting, secrets included, must come
    // back.
    EXPECT_TRUE(differences(before, running(d), true).empty()) << exported;
}

}  // namespace

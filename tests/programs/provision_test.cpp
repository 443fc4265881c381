// mkroot --provision: an installed root gets the device's own identity, key
// and configuration where they are missing; nothing present is replaced.
// An installed root, not one made by mkroot: its provisioning is the test.
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "harness.h"

namespace {

namespace fs = std::filesystem;
using lxtest::bin;
using lxtest::run_program;
using lxtest::TempRoot;

const char* const kOwn[] = {"etc/device-info", "dev/mtd1", "etc/db_enc.key", "etc/default-config", "var/config",
                            "var/log/messages"};

// A root that holds only what an installation brings.
struct InstalledRoot {
    TempRoot root;
    InstalledRoot()
    {
        for (const char* f : kOwn)
            fs::remove(root.file(f));
    }
    int provision() { return run_program(root, {bin("mkroot"), "--provision", root.path()}).status; }
};

TEST(Provision, AddsTheDevicesOwnFilesOnce)
{
    InstalledRoot r;
    fs::remove_all(r.root.file("home/cli/menu"));
    ASSERT_EQ(r.provision(), 0);
    for (const char* f : kOwn)
        EXPECT_TRUE(fs::exists(r.root.file(f))) << f;
    EXPECT_EQ(r.root.read("var/config"), r.root.read("etc/default-config"));
    struct stat st {};
    ASSERT_EQ(::stat(r.root.file("etc/db_enc.key").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
    // Programs and the menu tree are the installation's business.
    EXPECT_FALSE(fs::exists(r.root.file("home/cli/menu")));

    // A second start changes nothing, the working configuration included.
    r.root.write("var/config", "changed\n");
    const std::string key = r.root.read("etc/db_enc.key"), factory = r.root.read("etc/default-config");
    ASSERT_EQ(r.provision(), 0);
    EXPECT_EQ(r.root.read("etc/db_enc.key"), key);
    EXPECT_EQ(r.root.read("etc/default-config"), factory);
    EXPECT_EQ(r.root.read("var/config"), "changed\n");
}

// A device's own manufacturing record is never rewritten, even alone.
TEST(Provision, KeepsALoneManufacturingRecord)
{
    InstalledRoot r;
    r.root.write("dev/mtd1", "LXMD1\nproductid = LX9999\n");
    ASSERT_EQ(r.provision(), 0);
    EXPECT_EQ(r.root.read("dev/mtd1"), "LXMD1\nproductid = LX9999\n");
    EXPECT_TRUE(fs::exists(r.root.file("etc/default-config")));
}

// The daemon and the shell run on a provisioned root.
TEST(Provision, DaemonServesTheProvisionedRoot)
{
    InstalledRoot r;
    ASSERT_EQ(r.provision(), 0);
    lxtest::Daemon daemon(r.root);
    ASSERT_TRUE(daemon.running());
    auto out = lxtest::run_cli(r.root, "show system\n");
    EXPECT_NE(out.out.find("apname Lumbrix"), std::string::npos) << out.out;
}

}  // namespace

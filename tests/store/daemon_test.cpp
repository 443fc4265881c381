// The library against the real daemon and the real encryption tool in a
// temporary device root: a set survives save and comes back, the
// subtree walk finds it, a restarted daemon is reached again without an
// error, and secrets make the round trip through db_enc. One daemon serves
// the suite: the client library under test is the shared device's own.
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

#include "dbcom.h"
#include "harness.h"

namespace {

using namespace dbcom;

const char* kApName = "system:basicSettings:apName";

class Daemon : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!std::filesystem::exists(lxtest::bin("confd")))
            return;
        root_ = new lxtest::TempRoot;
        ::setenv("LUMBRIX_ROOT", root_->path().c_str(), 1);  // before any device path
        daemon_ = new lxtest::Daemon(*root_);
    }
    static void TearDownTestSuite()
    {
        delete daemon_;
        delete root_;
    }
    void SetUp() override
    {
        if (!daemon_ || !daemon_->running())
            GTEST_SKIP() << "confd not built";
        h_ = dbcom_init(root_->file("tmp/confd_get"), root_->file("tmp/confd_set"), 1);
        ASSERT_TRUE(h_);
    }

    static lxtest::TempRoot* root_;
    static lxtest::Daemon* daemon_;
    HandlePtr h_;
};

lxtest::TempRoot* Daemon::root_ = nullptr;
lxtest::Daemon* Daemon::daemon_ = nullptr;

TEST_F(Daemon, SetSaveGetAndIterate)
{
    std::string result, err, value;
    ASSERT_EQ(dbcom_set_one(h_.get(), kApName, "LabAP7", result, err), 0) << err;
    ASSERT_EQ(dbcom_save(h_.get(), result, err), 0) << err;
    EXPECT_EQ(err, "");
    EXPECT_EQ(dbcom_get_one(h_.get(), kApName, value, err), 0) << err;
    EXPECT_EQ(value, "LabAP7");
    EXPECT_EQ(dbcom_get_buffer(h_.get(), kApName, result, err), 0);
    EXPECT_EQ(result, std::string(kApName) + " LabAP7\n");
    EXPECT_NE(root_->read("var/config").find(std::string(kApName) + " LabAP7\n"),
              std::string::npos);

    std::vector<Setting> list;
    EXPECT_EQ(dbcom_iterate(h_.get(), "system:basicSettings:*", 4, list, err), 0) << err;
    bool found = false;
    for (const Setting& s : list)
        found |= s.name == kApName && s.value == "LabAP7";
    EXPECT_TRUE(found);
}

TEST_F(Daemon, RestartedDaemonIsReachedAgainWithoutAnError)
{
    std::string value, err;
    ASSERT_EQ(dbcom_get_one(h_.get(), kApName, value, err), 0) << err;
    daemon_->restart();
    EXPECT_EQ(dbcom_get_one(h_.get(), kApName, value, err), 0);
    EXPECT_EQ(err, "");
    EXPECT_FALSE(value.empty());
}

TEST_F(Daemon, SecretsThroughTheRealTool)
{
    const std::string secret = "my secret: with \\ spaces";
    std::string enc = db_encrypt(secret);
    ASSERT_FALSE(enc.empty());
    EXPECT_EQ(enc.find_first_of(" \n\\:"), std::string::npos);  // safe both escaped and raw
    EXPECT_EQ(enc.find("secret"), std::string::npos);
    EXPECT_EQ(db_decrypt(enc), secret);
    EXPECT_FALSE(std::filesystem::exists(root_->file("tmp/enc_dec.txt")));
}

}  // namespace

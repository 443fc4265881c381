// mkfw as the vendor runs it: its keys and images are what a device takes,
// a key from the openssl command works too, and misuse is refused.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "firmware.h"
#include "harness.h"
#include "servers.h"

using lxtest::run_program;

namespace {

const lxtest::TempRoot& no_root()
{
    static const lxtest::TempRoot root;
    return root;
}

int mkfw(const std::vector<std::string>& args, std::string* out = nullptr)
{
    std::vector<std::string> argv{lxtest::bin("mkfw")};
    argv.insert(argv.end(), args.begin(), args.end());
    const lxtest::RunResult r = run_program(no_root(), argv);
    if (out)
        *out = r.out;
    return r.status;
}

std::string read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(Mkfw, KeysAndImagesItMakesAreAccepted)
{
    lxtest::ServedDir dir;
    const std::string d = dir.path();
    dir.write("payload.bin", std::string("kernel\n") + std::string(1000, '\0'));
    ASSERT_EQ(mkfw({"keygen", d + "/vendor.pem", d + "/vendor.pub"}), 0);
    struct stat st {};
    ASSERT_EQ(::stat((d + "/vendor.pem").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the private key is for its owner only";
    // A key pair is never replaced: images signed with it would stop installing.
    const std::string key = read(d + "/vendor.pem");
    EXPECT_EQ(mkfw({"keygen", d + "/vendor.pem", d + "/other.pub"}), 1);
    EXPECT_EQ(read(d + "/vendor.pem"), key);

    ASSERT_EQ(mkfw({"sign", "--key", d + "/vendor.pem", "--product", "LX2400", "--version", "V2.1", d + "/payload.bin",
                    d + "/fw.bin"}),
              0);
    const lx::Pkey pub = lx::read_public_key(d + "/vendor.pub");
    ASSERT_TRUE(pub);
    std::string why;
    const auto info = lx::check_image(read(d + "/fw.bin"), "LX2400", *pub, why);
    ASSERT_TRUE(info) << why;
    EXPECT_EQ(info->version, "V2.1");
}

TEST(Mkfw, AKeyFromTheOpensslCommandSigns)
{
    lxtest::ServedDir dir;
    const std::string d = dir.path();
    dir.write("payload.bin", "payload");
    const auto genpkey = run_program(no_root(), {"/usr/bin/openssl", "genpkey", "-algorithm", "ed25519", "-out",
                                                 d + "/k.pem"});
    ASSERT_EQ(genpkey.status, 0) << genpkey.out;
    ASSERT_EQ(run_program(no_root(), {"/usr/bin/openssl", "pkey", "-in", d + "/k.pem", "-pubout", "-out", d + "/k.pub"})
                  .status,
              0);
    ASSERT_EQ(mkfw({"sign", "--key", d + "/k.pem", "--product", "LX2400", "--version", "V3", d + "/payload.bin",
                    d + "/fw.bin"}),
              0);
    std::string why;
    EXPECT_TRUE(lx::check_image(read(d + "/fw.bin"), "LX2400", *lx::read_public_key(d + "/k.pub"), why)) << why;
}

TEST(Mkfw, MisuseIsRefused)
{
    lxtest::ServedDir dir;
    const std::string d = dir.path();
    dir.write("payload.bin", "payload");
    ASSERT_EQ(mkfw({"keygen", d + "/k.pem", d + "/k.pub"}), 0);
    const std::vector<std::string> sign{"sign", "--key", d + "/k.pem", "--product", "LX2400"};
    struct Case {
        const char* why;
        std::vector<std::string> args;
        int status;
    };
    const Case cases[] = {
        {"unknown option", {"--bogus"}, 2},
        {"no command", {}, 2},
        {"unknown command", {"verify"}, 2},
        {"keygen with one file", {"keygen", d + "/x.pem"}, 2},
        {"sign without a version", {"sign", "--key", d + "/k.pem", "--product", "P", d + "/payload.bin", d + "/o"}, 2},
        {"sign, unknown option", {"sign", "--colour", "x", d + "/payload.bin", d + "/o"}, 2},
        {"a version with a blank",
         {"sign", "--key", d + "/k.pem", "--product", "P", "--version", "V 2", d + "/payload.bin", d + "/o"}, 1},
        {"a public key to sign with",
         {"sign", "--key", d + "/k.pub", "--product", "P", "--version", "V2", d + "/payload.bin", d + "/o"}, 1},
        {"no payload",
         {"sign", "--key", d + "/k.pem", "--product", "P", "--version", "V2", d + "/missing", d + "/o"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(mkfw(c.args), c.status);
    }
    EXPECT_NE(::access((d + "/o").c_str(), F_OK), 0) << "an image was written after a refusal";

    std::string out;
    EXPECT_EQ(mkfw({"--version"}, &out), 0);
    EXPECT_EQ(out, std::string("mkfw ") + LX_VERSION + "\n");
    EXPECT_EQ(mkfw({"--help"}, &out), 0);
    EXPECT_NE(out.find("mkfw sign --key PRIVATE.pem"), std::string::npos) << out;
}

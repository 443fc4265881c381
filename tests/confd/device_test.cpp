// The simulated device's files and utilities, run as the shell runs them:
// what mkroot lays down, db_enc on the exchange file, printmd and date.sh.
// Roots without a daemon: the files are checked as mkroot left them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "dbcom.h"
#include "harness.h"

namespace {

using lxtest::TempRoot;

lxtest::RunResult tool(const TempRoot& root, const std::string& rel, std::vector<std::string> args = {})
{
    args.insert(args.begin(), root.file(rel));
    return lxtest::run_program(root, args);
}

unsigned mode_of(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(Device, MkrootLaysDownAFreshDevice)
{
    TempRoot root;
    // Both configurations hold sealed secrets: their owner's alone.
    for (const char* f : {"etc/db_enc.key", "etc/default-config", "var/config"})
        EXPECT_EQ(mode_of(root.file(f)), 0600u) << f;
    EXPECT_EQ(root.read("var/config"), root.read("etc/default-config"));
    for (const char* f : {"usr/local/bin/db_enc", "usr/local/bin/printmd", "usr/local/bin/date.sh", "sbin/reboot"})
        EXPECT_EQ(mode_of(root.file(f)) & 0111, 0111u) << f;
    const std::string info = root.read("etc/device-info");
    for (const char* k :
         {"system:monitor:region ", "system:monitor:productId ", "system:monitor:sysSerialNumber ",
          "system:monitor:sysVersion ", "system:monitor:macAddress:wlan0 ", "system:monitor:ethernetMacAddress "})
        EXPECT_NE(info.find(k), std::string::npos) << k;

    // The factory password fits the shell's restore: at most 32 characters.
    const std::string cfg = root.read("etc/default-config");
    const std::size_t at = cfg.find("system:basicSettings:adminPasswd ");
    ASSERT_NE(at, std::string::npos);
    const std::string line = cfg.substr(at, cfg.find('\n', at) - at);
    EXPECT_LE(line.size() - std::strlen("system:basicSettings:adminPasswd "), 32u);

    // A reset keeps the device's identity and key, and rewrites the rest.
    const std::string key = root.read("etc/db_enc.key");
    root.write("var/config", "changed\n");
    ASSERT_EQ(lxtest::run_program(root, {lxtest::bin("mkroot"), root.path()}).status, 0);
    EXPECT_EQ(root.read("etc/device-info"), info);
    EXPECT_EQ(root.read("etc/db_enc.key"), key);
    EXPECT_EQ(root.read("var/config"), root.read("etc/default-config"));
}

// One db_enc run on the exchange file, as the shell's store client does it.
std::pair<int, std::string> db_enc(const TempRoot& root, const std::string& mode, const std::string& text)
{
    root.write("tmp/enc_dec.txt", text + std::string(1, '\0'));
    auto r = tool(root, "usr/local/bin/db_enc", {mode});
    return {r.status, root.read("tmp/enc_dec.txt")};
}

TEST(Device, DbEncRoundTripsAndRefusesWhatItDidNotSeal)
{
    TempRoot root;
    // The longest secret the shell hands over: 127 double quotes in entity form.
    std::string longest;
    for (int i = 0; i < 127; ++i)
        longest += "&quot;";
    for (const std::string& plain : {std::string("12345678"), std::string("a\\ b\\:c"), longest}) {
        SCOPED_TRACE(plain.substr(0, 20));
        auto [rc, sealed] = db_enc(root, "encrypt", plain);
        ASSERT_EQ(rc, 0);
        EXPECT_LE(sealed.size(), 1023u);
        EXPECT_EQ(sealed.find_first_of(std::string(" \n\\:&'\"<>\0", 10)), std::string::npos);
        auto [rc2, opened] = db_enc(root, "decrypt", sealed);
        EXPECT_EQ(rc2, 0);
        EXPECT_EQ(opened, plain);
        EXPECT_EQ(mode_of(root.file("tmp/enc_dec.txt")), 0600u);

        std::string tampered = sealed;
        tampered[tampered.size() / 2] = tampered[tampered.size() / 2] == 'A' ? 'B' : 'A';
        auto [rc3, out] = db_enc(root, "decrypt", tampered);
        EXPECT_NE(rc3, 0);
        EXPECT_EQ(out, "");
    }
    auto [rc, out] = db_enc(root, "decrypt", "not a sealed text");
    EXPECT_NE(rc, 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(root.read("var/log/messages").find("12345678"), std::string::npos);

    // Another device's key opens nothing of this one.
    TempRoot other;
    auto [orc, sealed] = db_enc(root, "encrypt", "secret");
    ASSERT_EQ(orc, 0);
    EXPECT_NE(db_enc(other, "decrypt", sealed).first, 0);

    // A key others may read is not used.
    ASSERT_EQ(::chmod(root.file("etc/db_enc.key").c_str(), 0644), 0);
    EXPECT_NE(db_enc(root, "encrypt", "x").first, 0);
}

// Texts sealed on devices already in the field keep opening, and sealing
// gives them again: the text form is fixed, whatever the tool is built with.
TEST(Device, DbEncKeepsTheSealedTextForm)
{
    TempRoot root;
    std::string key;
    for (char c = 0x20; c < 0x60; ++c)
        key += c;
    root.write("etc/db_enc.key", key);
    ASSERT_EQ(::chmod(root.file("etc/db_enc.key").c_str(), 0600), 0);
    const std::pair<std::string, std::string> known[] = {
        {"a\\\\ b&amp;c", "4a7l#s*#c-m[11[x{Fpe)ewNn)_kbF!(0vQ"},
        {"", "/?z^Tl9KYxGE~}Hvrfk9a]"},
    };
    for (const auto& [plain, sealed] : known) {
        SCOPED_TRACE(plain);
        EXPECT_EQ(db_enc(root, "decrypt", sealed), std::make_pair(0, plain));
        EXPECT_EQ(db_enc(root, "encrypt", plain), std::make_pair(0, sealed));
    }
}

// A listing opens all its secrets in one run: each text in order, one that
// does not open (or is empty) as an empty text, the others untouched by it.
TEST(Device, DbEncOpensEachTextOfAList)
{
    TempRoot root;
    const std::string plains[] = {"a\\ b", "&quot;x&quot;", "0102030405"};
    std::string sealed[3];
    for (int i = 0; i < 3; ++i) {
        auto [rc, s] = db_enc(root, "encrypt", plains[i]);
        ASSERT_EQ(rc, 0);
        sealed[i] = s;
    }
    const std::string nul(1, '\0');
    root.write("tmp/enc_dec.txt",
               sealed[0] + nul + "not sealed" + nul + nul + sealed[1] + nul + sealed[2] + nul);
    ASSERT_EQ(tool(root, "usr/local/bin/db_enc", {"decrypt-each"}).status, 0);
    EXPECT_EQ(root.read("tmp/enc_dec.txt"), plains[0] + nul + nul + nul + plains[1] + nul + plains[2] + nul);
    EXPECT_EQ(mode_of(root.file("tmp/enc_dec.txt")), 0600u);
    EXPECT_EQ(root.read("var/log/messages").find("0102030405"), std::string::npos);

    // Without a usable key nothing opens.
    ASSERT_EQ(::chmod(root.file("etc/db_enc.key").c_str(), 0644), 0);
    root.write("tmp/enc_dec.txt", sealed[0] + nul);
    EXPECT_NE(tool(root, "usr/local/bin/db_enc", {"decrypt-each"}).status, 0);
    EXPECT_EQ(root.read("tmp/enc_dec.txt"), "");
}

TEST(Device, PrintmdAndDateShAnswerAsTheShellReadsThem)
{
    TempRoot root;
    auto md = tool(root, "usr/local/bin/printmd", {"/dev/mtd1"});
    ASSERT_EQ(md.status, 0);
    const std::size_t at = md.out.find("productid");
    ASSERT_NE(at, std::string::npos);
    // The third blank-separated field of that line is the product id.
    EXPECT_EQ(md.out.substr(at, md.out.find('\n', at) - at), "productid = LX2400");
    EXPECT_NE(tool(root, "usr/local/bin/printmd", {"/dev/../../etc/passwd"}).status, 0);
    EXPECT_NE(tool(root, "usr/local/bin/printmd", {"dev/mtd1"}).status, 0);

    EXPECT_NE(tool(root, "usr/local/bin/date.sh").out.find(" UTC-08:00 "), std::string::npos);
    // India, with daylight saving on.
    std::string cfg = root.read("var/config");
    auto put = [&](const std::string& key, const std::string& v) {
        const std::size_t p = cfg.find(key + " ");
        cfg.replace(p, cfg.find('\n', p) - p, key + " " + v);
    };
    put("system:timeSettings:timeZone", "111");
    put("system:timeSettings:daylightSaving", "1");
    root.write("var/config", cfg);
    const std::string line = tool(root, "usr/local/bin/date.sh").out;
    EXPECT_NE(line.find(" UTC+06:30 "), std::string::npos) << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
}

}  // namespace

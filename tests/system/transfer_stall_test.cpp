// Servers that stop moving data: the transfer ends with its reason once the
// stall time-out passes, and meanwhile the FTP password is on no command
// line. Each waits out the stall time-out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "device.h"
#include "servers.h"

using lxtest::Device;
using lxtest::LoopbackServer;
using lxtest::ServedDir;

namespace {

const std::string kPassword = "s3cret-pw";

bool contains(const std::string& hay, const std::string& needle)
{
    return hay.find(needle) != std::string::npos;
}

// Every process's command line, as /proc shows it, with NULs as blanks.
std::vector<std::string> command_lines()
{
    std::vector<std::string> lines;
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        std::ifstream in(e.path() / "cmdline", std::ios::binary);
        std::string text(std::istreambuf_iterator<char>(in), {});
        for (char& c : text)
            if (c == '\0')
                c = ' ';
        if (!text.empty())
            lines.push_back(text);
    }
    return lines;
}

}  // namespace

// While a transfer hangs, its password is on no command line; the stall
// then ends it with its reason.
TEST(FtpTransfer, AStalledServerEndsTheTransferAndThePasswordStaysHidden)
{
    ServedDir served;
    LoopbackServer ftp = LoopbackServer::ftp(served.path(), "admin", kPassword, LoopbackServer::FtpMode::stall);
    REQUIRE_SERVER(ftp);
    Device d(lxtest::with_product("", 60));
    std::string out;
    std::thread shell([&] { out = d.run("backup-configuration " + ftp.address() + " admin " + kPassword + " b.cfg\n"); });
    bool seen_running = false;
    for (int i = 0; i < 100 && !seen_running; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        for (const std::string& line : command_lines()) {
            EXPECT_FALSE(contains(line, kPassword)) << line;
            seen_running = seen_running || contains(line, "ftpput");
        }
    }
    EXPECT_TRUE(seen_running) << "the upload was never seen running";
    shell.join();
    EXPECT_EQ(out, "Unable to backup the configuration file\ntransfer stalled (nothing moved for 30 s) (" +
                       ftp.address() + ")\n");
    EXPECT_FALSE(contains(d.log(), kPassword)) << d.log();
    EXPECT_TRUE(contains(d.log(), "transfer stalled")) << d.log();
}

TEST(FirmwareTransfer, AStalledDownloadEndsWithItsReason)
{
    ServedDir served;
    LoopbackServer web = LoopbackServer::http(served.path(), true);
    REQUIRE_SERVER(web);
    Device d(lxtest::with_product("", 60));
    EXPECT_EQ(d.run("firmware-upgrade http://" + web.address() + "/image.bin\n"),
              "firmware_upgrade failed\ntransfer stalled (nothing moved for 30 s)\n");
    EXPECT_FALSE(std::filesystem::exists(d.root().file("dev/mtd2")));
}


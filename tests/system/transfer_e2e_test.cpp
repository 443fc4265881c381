// Backup, restore and firmware upgrades over real servers on loopback: the
// real shell, daemon and device utilities on a temporary device, against
// FTP, HTTP, HTTPS and TFTP servers that each test starts and stops.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "device.h"
#include "firmware.h"
#include "pty.h"
#include "servers.h"

using lxtest::Device;
using lxtest::LoopbackServer;
using lxtest::ServedDir;

namespace {

// Settings key that each backup and restore test sets, changes and reads back to tell which
// configuration is live.
const std::string kApName = "system:basicSettings:apName";
// Settings key for the running firmware version; the firmware test reads it before the install,
// after the install and after the reboot.
const std::string kVersion = "system:monitor:sysVersion";
const std::string kUser = "admin";
// A distinctive password, so finding this text anywhere in the device log or in the expected
// output's absence means it leaked.
const std::string kPassword = "s3cret-pw";

bool contains(const std::string& hay, const std::string& needle)
{
    return hay.find(needle) != std::string::npos;
}

// Images signed with this device's vendor key, kept beside its root.
std::string signed_image(const Device& d, const std::string& product, const std::string& version,
                         const std::string& payload)
{
    // The path is the root path with ".vendor-key.pem" appended directly, with no slash, so the
    // key file sits beside the root directory rather than inside it.
    const lx::Pkey key = lx::read_private_key(d.root().path() + ".vendor-key.pem");
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void.
    EXPECT_TRUE(key) << "mkroot made no vendor key";
    // A missing key or a failed make_image yields an empty string, so the caller serves an empty
    // image and fails on its own expectations instead of crashing.
    return key ? lx::make_image(product, version, payload, *key).value_or("") : "";
}

}  // namespace

// ---- backup and restore ------------------------------------------------------

// Passive mode first; a server that refuses it is reached in active mode.
TEST(FtpTransfer, BackupThenRestoreBringsTheSettingsBack)
{
    // Runs the full backup-then-restore cycle once per mode; active_only makes the server refuse
    // passive mode, so the second pass only succeeds if the client retries in active mode.
    for (const auto mode : {LoopbackServer::FtpMode::normal, LoopbackServer::FtpMode::active_only}) {
        SCOPED_TRACE(mode == LoopbackServer::FtpMode::normal ? "passive" : "active");
        // A fresh directory and server for each mode, so the second pass cannot pick up the file
        // the first pass uploaded.
        ServedDir served;
        LoopbackServer ftp = LoopbackServer::ftp(served.path(), kUser, kPassword, mode);
        REQUIRE_SERVER(ftp);
        Device d;
        d.put({{kApName, "Saved-AP"}});
        // Taken after put() so it holds the exact bytes the upload must carry and the restore must
        // bring back.
        const std::string saved = d.saved();
        // The remote name keeps its blank.
        EXPECT_EQ(d.run("backup-configuration " + ftp.address() + " admin " + kPassword + " my backup.cfg\n"),
                  "Sent /var/config to " + ftp.address() + " as \"my backup.cfg\" (" + std::to_string(saved.size()) +
                      " bytes).\n");
        // ASSERT stops the test here, so the restore half never runs against a missing or wrong
        // upload.
        ASSERT_EQ(served.read("my backup.cfg"), saved);

        // Changing the value after the backup is what makes a successful restore observable in the
        // next checks.
        d.put({{kApName, "Changed-AP"}});
        EXPECT_EQ(d.run("restore-configuration " + ftp.address() + " admin " + kPassword + " my backup.cfg\n"),
                  "Configuration restored from \"my backup.cfg\" on " + ftp.address() + " (" +
                      std::to_string(saved.size()) + " bytes).\n");
        EXPECT_EQ(d.get(kApName), "Saved-AP");
        // Both the live value and the stored file must match the backup, not just one of them.
        EXPECT_EQ(d.saved(), saved);
        // No copy may be left under tmp/config once the restore has finished.
        EXPECT_FALSE(std::filesystem::exists(d.root().file("tmp/config")));
        // The log has to show that the transfer went through ftpput, while the next line checks
        // that the password never appears there.
        EXPECT_TRUE(contains(d.log(), "ftpput")) << d.log();
        EXPECT_FALSE(contains(d.log(), kPassword)) << d.log();
    }
}

TEST(FtpTransfer, FailuresGiveTheirReasonAndChangeNothing)
{
    ServedDir served;
    LoopbackServer ftp = LoopbackServer::ftp(served.path(), kUser, kPassword);
    REQUIRE_SERVER(ftp);
    // The shared middle of a command line, " address admin password ", with a blank on each side
    // so each case can append a file name directly.
    const std::string at = " " + ftp.address() + " admin " + kPassword + " ";
    const std::string backup_failed = "Unable to backup the configuration file\n";
    const std::string restore_failed = "Unable to restore the configuration file\n";
    const std::string invalid = "Not a valid configuration file\n";
    // why labels the failure trace; served builds b.cfg from the case's own device, and a null
    // value means no file is served; starts compares only the prefix of the output and then
    // requires exactly two lines in total.
    struct Case {
        const char* why;
        std::function<std::string(const Device&)> served;  // b.cfg on the server; none: nothing
        std::string line;
        std::string printed;  // the whole output, or its start when `starts`
        bool starts = false;
    };
    // Wraps an edit of the device's own saved configuration, so each served file starts from a
    // configuration that is valid for the fresh device of that case.
    const auto config = [](std::function<std::string(std::string)> edit) {
        return [edit](const Device& d) { return edit(d.saved()); };
    };
    // In the over-long password case, the substr drops the password and its trailing blank from
    // at, leaving " address admin ", before a 64 KiB password is appended. The sealed-secrets case
    // serves var/config from a newly made TempRoot, which is a different device from the one
    // restoring it.
    const Case cases[] = {
        {"backup, wrong password", nullptr, "backup-configuration " + ftp.address() + " admin wrong b.cfg",
         backup_failed + "login refused (" + ftp.address() + ")\n"},
        {"restore, wrong password", config([](std::string s) { return s; }),
         "restore-configuration " + ftp.address() + " admin wrong b.cfg",
         restore_failed + "login refused (" + ftp.address() + ")\n"},
        {"restore, missing file", nullptr, "restore-configuration" + at + "b.cfg",
         restore_failed + "file missing on the server (" + ftp.address() + ")\n"},
        {"backup, closed port", nullptr, "backup-configuration 127.0.0.1:9 admin pw b.cfg",
         backup_failed + "host unreachable (connection refused or no route) (127.0.0.1:9)\n"},
        {"backup, IPv6 address without brackets", nullptr, "backup-configuration ::1 admin pw b.cfg",
         backup_failed + "server \"::1\": not a host name or address (write an IPv6 address in brackets)\n"},
        {"restore, port out of range", nullptr, "restore-configuration 127.0.0.1:70000 admin pw b.cfg",
         restore_failed + "server \"127.0.0.1:70000\": the port must be a number from 1 to 65535\n"},
        {"a password no utility takes", nullptr, "backup-configuration" + at.substr(0, at.size() - kPassword.size() - 1) +
                                                     std::string(64 * 1024, 'p') + " b.cfg",
         backup_failed + "password longer than 128 characters\n"},
        {"a truncated file", config([](std::string s) { return s.substr(0, s.size() / 2); }),
         "restore-configuration" + at + "b.cfg", invalid, true},
        {"a value the daemon would refuse",
         config([](std::string s) { return s + "system:basicSettings:apName bad name!\n"; }),
         "restore-configuration" + at + "b.cfg", invalid, true},
        {"not a configuration file", [](const Device&) { return std::string("hello\n"); },
         "restore-configuration" + at + "b.cfg", invalid, true},
        {"secrets sealed by another device", [](const Device&) { return lxtest::TempRoot().read("var/config"); },
         "restore-configuration" + at + "b.cfg", invalid + "secret ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.why) + ": " + c.line.substr(0, 120));
        // A fresh device for each case, so no case can inherit settings that an earlier case
        // changed.
        Device d;
        d.put({{kApName, "Kept-AP"}});
        // Removes the previous case's b.cfg, so a case with no served file really meets a missing
        // file.
        std::filesystem::remove(served.path() + "/b.cfg");
        if (c.served)
            served.write("b.cfg", c.served(d));
        const std::string before = d.saved();
        const std::string out = d.run(c.line + "\n");
        if (c.starts) {
            EXPECT_EQ(out.substr(0, c.printed.size()), c.printed) << out;
            // Two newlines means the fixed failure line plus exactly one reason line, whose text
            // is compared only by its start.
            EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
        } else {
            EXPECT_EQ(out, c.printed);
        }
        EXPECT_EQ(d.get(kApName), "Kept-AP");
        // The stored file must be byte-identical to its state before the command, whatever way the
        // command failed.
        EXPECT_TRUE(d.saved() == before) << "var/config changed";
        EXPECT_FALSE(std::filesystem::exists(d.root().file("tmp/config")));
        EXPECT_FALSE(contains(d.log(), kPassword));
    }
}

// ---- firmware ----------------------------------------------------------------

TEST(FirmwareTransfer, EachServerKindInstallsASignedImageThatRunsAfterReboot)
{
    // start brings up the server over the served directory; line builds the command; echo is what
    // the command prints before its result: the TFTP and FTP commands print their arguments one
    // per line, while the HTTP and HTTPS commands print nothing.
    struct Case {
        const char* kind;
        std::function<LoopbackServer(const ServedDir&)> start;
        std::function<std::string(const LoopbackServer&)> line;
        std::function<std::string(const LoopbackServer&)> echo;  // what the command prints first
        std::string scheme;
        std::string failed;   // the command's failure text
        std::string missing;  // the reason given for a file the server lacks
    };
    ServedDir certs;
    // The same certificate serves the HTTPS server and is later installed as the device's CA file.
    ASSERT_TRUE(lxtest::make_certificate(certs.path())) << "openssl could not make a certificate";
    const Case cases[] = {
        {"http", [](const ServedDir& s) { return LoopbackServer::http(s.path()); },
         [](const LoopbackServer& s) { return "firmware-upgrade http://" + s.address() + "/fw/image.bin"; },
         [](const LoopbackServer&) { return std::string(); }, "http://",
         "firmware_upgrade failed", "file missing on the server (HTTP 404)"},
        {"https",
         [&](const ServedDir& s) {
             // Captures certs by reference; certs lives until the end of the test, which is longer
             // than any server started here.
             return LoopbackServer::https(s.path(), certs.path() + "/cert.pem", certs.path() + "/key.pem");
         },
         [](const LoopbackServer& s) { return "firmware-upgrade https://" + s.address() + "/fw/image.bin"; },
         [](const LoopbackServer&) { return std::string(); }, "https://",
         "firmware_upgrade failed", "file missing on the server (HTTP 404)"},
        {"tftp", [](const ServedDir& s) { return LoopbackServer::tftp(s.path()); },
         [](const LoopbackServer& s) { return "firmware-upgrade-tftp " + s.address() + " fw/image.bin"; },
         [](const LoopbackServer& s) { return s.address() + "\nfw/image.bin\n"; }, "tftp://",
         "firmware upgrade from tftp-server failed", "file missing on the server"},
        {"ftp", [](const ServedDir& s) { return LoopbackServer::ftp(s.path(), kUser, "fw-pass"); },
         [](const LoopbackServer& s) { return "firmware-upgrade-ftp admin fw-pass " + s.address() + " fw/image.bin"; },
         [](const LoopbackServer& s) { return "admin\n" + s.address() + "\nfw/image.bin\n"; }, "ftp://",
         "firmware upgrade from ftp-server failed", "file missing on the server"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ServedDir served;
        // The image goes under fw/; the chmod sets the mode explicitly, because create_directory
        // applies the process umask.
        std::filesystem::create_directory(served.path() + "/fw");
        ::chmod((served.path() + "/fw").c_str(), 0755);
        LoopbackServer server = c.start(served);
        // A server that cannot start is reported as skipped, and the loop moves on to the
        // remaining kinds.
        if (!server.running()) {
            std::printf("[  SKIPPED ] %s: %s\n", c.kind, server.why().c_str());
            continue;
        }
        Device d;
        if (c.scheme == "https://") {
            // Before the CA file is installed, the self-made certificate must be rejected and
            // nothing may be written to dev/mtd2.
            EXPECT_EQ(d.run(c.line(server) + "\n"), "firmware_upgrade failed\nthe server's certificate is not trusted\n");
            EXPECT_FALSE(std::filesystem::exists(d.root().file("dev/mtd2")));
        }
        // Copied for every kind, so the HTTPS runs that follow trust the server.
        std::filesystem::copy_file(certs.path() + "/cert.pem", d.root().file("etc/ssl/ca.pem"),
                                   std::filesystem::copy_options::overwrite_existing);
        // The first fetch happens before the image is served, so it must fail with that kind's
        // missing-file reason.
        EXPECT_EQ(d.run(c.line(server) + "\n"), c.echo(server) + c.failed + "\n" + c.missing + "\n");
        EXPECT_FALSE(std::filesystem::exists(d.root().file("dev/mtd2")));
        // Signed with this device's vendor key over a 100000-byte payload; the reported size is
        // that of the whole image, not the payload.
        const std::string image = signed_image(d, "LX2400", "V2.0.1", std::string(100000, 'f'));
        served.write("fw/image.bin", image);
        const std::string before = d.get(kVersion);
        const std::string out = d.run(c.line(server) + "\n");
        EXPECT_EQ(out, c.echo(server) + "Firmware V2.0.1 installed from " + c.scheme + server.address() +
                           "/fw/image.bin (" + std::to_string(image.size()) + " bytes); it starts at the next reboot.\n");
        // dev/mtd2 must hold the downloaded image byte for byte.
        EXPECT_EQ(d.root().read("dev/mtd2"), image);
        EXPECT_EQ(d.get(kVersion), before) << "the running firmware changed before the reboot";
        // The reboot and the status display run in one shell session, so the output shows the
        // version the rebooted device reports.
        const std::string shown = d.run("rebootAP\nshow system\n");
        EXPECT_TRUE(contains(shown, "V2.0.1")) << shown;
        EXPECT_EQ(d.get(kVersion), "V2.0.1");
        // Only the FTP case uses fw-pass; for the other kinds this check holds trivially.
        EXPECT_FALSE(contains(d.log(), "fw-pass")) << d.log();
    }
}

TEST(FirmwareTransfer, RefusedImagesAndFailedFetchesInstallNothing)
{
    ServedDir served;
    LoopbackServer web = LoopbackServer::http(served.path());
    REQUIRE_SERVER(web);
    const std::string url = "http://" + web.address() + "/image.bin";
    const std::string failed = "firmware_upgrade failed\n";
    const std::string payload(5000, 'p');
    struct Case {
        const char* why;
        std::function<std::string(const Device&)> image;  // served as image.bin
        std::string line;
        std::string printed;
    };
    // A correctly formed image signed by a freshly generated key; value() throws if make_image
    // fails.
    const auto other_key = [&](const Device&) {
        const lx::Pkey k = lx::generate_key();
        return lx::make_image("LX2400", "V2.0.1", payload, *k).value();
    };
    const auto good = [&](const Device& d) { return signed_image(d, "LX2400", "V2.0.1", payload); };
    // Dropping the last 64 bytes is expected to read as unsigned rather than truncated. The
    // altered case flips the low bit of the byte 100 from the end. The port case writes a second
    // port after the address, together with a user and password in the URL. The shell-words case
    // must come back as a 404, because ";touch${IFS}pwned" stays part of the requested path.
    const Case cases[] = {
        {"unsigned", [&](const Device& d) { const std::string s = good(d); return s.substr(0, s.size() - 64); },
         "firmware-upgrade " + url, failed + "image refused: not signed\n"},
        {"signed by another key", other_key, "firmware-upgrade " + url, failed + "image refused: bad signature\n"},
        {"truncated", [&](const Device& d) { const std::string s = good(d); return s.substr(0, s.size() / 2); },
         "firmware-upgrade " + url, failed + "image refused: truncated\n"},
        {"payload altered", [&](const Device& d) { std::string s = good(d); s[s.size() - 100] ^= 1; return s; },
         "firmware-upgrade " + url, failed + "image refused: bad signature\n"},
        {"another product", [&](const Device& d) { return signed_image(d, "LX5800", "V2.0.1", payload); },
         "firmware-upgrade " + url, failed + "image refused: made for product LX5800, this device is LX2400\n"},
        {"a web page", [](const Device&) { return std::string("<html>hello</html>\n"); }, "firmware-upgrade " + url,
         failed + "image refused: not a firmware image\n"},
        {"missing file", nullptr, "firmware-upgrade " + url, failed + "file missing on the server (HTTP 404)\n"},
        {"closed port", good, "firmware-upgrade http://127.0.0.1:9/image.bin",
         failed + "host unreachable (connection refused or no route)\n"},
        {"https to a server that speaks plain http", good, "firmware-upgrade https://" + web.address() + "/image.bin",
         failed + "secure connection failed\n"},
        {"not a web URL", good, "firmware-upgrade ftp://" + web.address() + "/image.bin",
         failed + "not an http:// or https:// URL with a server and a file\n"},
        {"a password in a URL out of form stays out of the log", good,
         "firmware-upgrade http://admin:url-pass@" + web.address() + ":99/image.bin",
         failed + "server \"" + web.address() + ":99\": the port must be a number from 1 to 65535\n"},
        {"shell words stay in the URL", good, "firmware-upgrade " + url + ";touch${IFS}pwned",
         failed + "file missing on the server (HTTP 404)\n"},
        {"ftp, password too long", good, "firmware-upgrade-ftp admin " + std::string(200, 'p') + " 127.0.0.1:9 f",
         "admin\n127.0.0.1:9\nf\nfirmware upgrade from ftp-server failed\npassword longer than 128 characters\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Device d;
        // Each case starts with no image.bin, so a null image means the server answers 404.
        std::filesystem::remove(served.path() + "/image.bin");
        if (c.image)
            served.write("image.bin", c.image(d));
        const std::string info = d.root().read("etc/device-info");
        const std::string out = d.run(c.line + "\n");
        EXPECT_EQ(out, c.printed);
        EXPECT_FALSE(std::filesystem::exists(d.root().file("dev/mtd2")));
        EXPECT_EQ(d.root().read("etc/device-info"), info);
        // The pwned file would exist only if the shell-words case had been run as a command.
        EXPECT_FALSE(std::filesystem::exists(d.root().file("home/cli/menu/pwned")));
        // url-pass appears only in the port case's URL; it must not reach the log even though that
        // URL fails to parse.
        EXPECT_FALSE(contains(d.log(), "url-pass")) << d.log();
    }
}

// On a terminal the download draws one progress line; the end says what
// was installed. The lines of a batch file draw none.
TEST(FirmwareTransfer, ATerminalShowsProgress)
{
    ServedDir served;
    LoopbackServer web = LoopbackServer::http(served.path());
    REQUIRE_SERVER(web);
    Device d;
    // 3 << 20 is 3145728 bytes, so with the image's extra bytes the progress line still rounds to
    // "3.0 MiB".
    served.write("image.bin", signed_image(d, "LX2400", "V3.0.0", std::string(3 << 20, 'x')));
    lxtest::Pty pty({lxtest::bin("cli")}, d.root().path());
    // Waits for the shell's "#" prompt before sending, so the command is not typed ahead of the
    // prompt.
    ASSERT_TRUE(pty.expect("#")) << pty.output();
    // A terminal ends a line with \r, not \n.
    pty.send("firmware-upgrade http://" + web.address() + "/image.bin\r");
    ASSERT_TRUE(pty.expect("it starts at the next reboot.", 20000)) << pty.output();
    EXPECT_TRUE(contains(pty.output(), "3.0 MiB of 3.0 MiB (100%)")) << pty.output();

    served.write("upgrade.txt", "firmware-upgrade http://" + web.address() + "/image.bin\n");
    const std::size_t seen = pty.output().size();
    pty.send("batch " + served.path() + "/upgrade.txt\r");
    ASSERT_TRUE(pty.expect("it starts at the next reboot.", 20000)) << pty.output();
    // "%)" closes every progress line, so its absence means the batch run drew none.
    EXPECT_FALSE(contains(pty.output().substr(seen), "%)")) << pty.output().substr(seen);
    pty.send("exit\r");
    // A clean exit of the shell must give status 0.
    EXPECT_EQ(pty.wait_exit(), 0);
}

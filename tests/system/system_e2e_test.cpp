// The maintenance commands end to end: the real shell, the real daemon and
// the device's own maintenance utilities in a temporary device root, with
// the remote FTP, TFTP and web hosts standing in as directories of the root
// (srv/ftp/HOST, srv/tftp/HOST, srv/http/HOST).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dbcom.h"
#include "harness.h"
#include "maintenance.h"
#include "secretbox.h"

using lxtest::Daemon;
using lxtest::TempRoot;

namespace {

const std::string kPasswordKey = "system:basicSettings:adminPasswd";
const std::string kApName = "system:basicSettings:apName";
const std::string kExiting = "Exiting as password is changed.\n";

std::string usage(const std::string& text)
{
    return "\n\r" + text + "\n\r\n";
}

bool contains(const std::string& hay, const std::string& needle)
{
    return hay.find(needle) != std::string::npos;
}

bool exists(const std::string& path)
{
    return std::filesystem::exists(path);
}

// A device with its daemon, and a client of our own that sets up state and
// reads back what the shell stored.
class Device {
public:
    Device() : daemon_(root_) { connect(); }

    std::string get(const std::string& key)
    {
        std::string value, err;
        dbcom::dbcom_get_one(h_.get(), key, value, err);
        EXPECT_EQ(err, "") << key;
        return value;
    }

    void put(const std::string& key, const std::string& value, bool save = true)
    {
        std::string result, err;
        ASSERT_EQ(dbcom::dbcom_set_one(h_.get(), key, value, result, err), 0) << err;
        if (save) {
            ASSERT_EQ(dbcom::dbcom_save(h_.get(), result, err), 0) << err;
        }
    }

    // The shell's output for `input` on a pipe; it always ends with status 0.
    std::string run(const std::string& input)
    {
        const lxtest::RunResult r = lxtest::run_cli(root_, input, {}, 40);
        EXPECT_EQ(r.status, 0);
        connect();  // a restore or a reboot restarts the daemon's connections
        return r.out;
    }

    // The stored password opened under this device's key ("" when it does not open).
    std::string password_plain()
    {
        const auto key = lx::load_key(root_.file("etc/db_enc.key"));
        const auto plain = key ? lx::open_secret(*key, get(kPasswordKey)) : std::nullopt;
        return plain.value_or("");
    }

    std::string factory_password() const
    {
        const std::string text = root_.read("etc/default-config");
        const auto at = text.find(kPasswordKey + " ") + kPasswordKey.size() + 1;
        return text.substr(at, text.find('\n', at) - at);
    }

    std::string version() const
    {
        const std::string info = root_.read("etc/device-info");
        const std::string key = "system:monitor:sysVersion ";
        const auto at = info.find(key) + key.size();
        return info.substr(at, info.find('\n', at) - at);
    }

    const TempRoot& root() const { return root_; }
    Daemon& daemon() { return daemon_; }

private:
    void connect()
    {
        h_ = dbcom::dbcom_init(root_.file("tmp/confd_get"), root_.file("tmp/confd_set"), 1);
        ASSERT_TRUE(h_);
    }

    TempRoot root_;
    Daemon daemon_;
    dbcom::HandlePtr h_;
};

}  // namespace

// ---- password ----------------------------------------------------------------

TEST(Password, ChangedPasswordIsStoredSealedAndEndsTheShell)
{
    struct Case {
        const char* why;
        std::string input;
        std::string printed;
        std::optional<std::string> stored;  // the escaped password now held; none: unchanged
    };
    const std::string p32(32, 'p');
    const Case cases[] = {
        {"plain word; later lines are not run", "password Secret1\npassword ?\n", kExiting, "Secret1"},
        {"32 characters is the longest", "password " + p32 + "\n", kExiting, p32},
        {"colon and backslash are stored escaped", "password a:b\\c\n", kExiting, "a\\:b\\\\c"},
        {"33 characters", "password " + p32 + "q\npassword ?\n",
         "string should be less than 32 characters\n" + usage("Usage:password [password_string]"), std::nullopt},
        {"two words", "password two words\n",
         "Error: quotes ( \" and ' ) and space are not accepted in password field\n", std::nullopt},
        {"double quote", "password a\"b\n", "Error: quotes ( \" and ' ) and space are not accepted in password field\n",
         std::nullopt},
        {"single quote", "password it's\n", "Error: quotes ( \" and ' ) and space are not accepted in password field\n",
         std::nullopt},
        {"question mark", "password ?\n", usage("Usage:password [password_string]"), std::nullopt},
        {"no argument", "password\n", usage("Usage:password [password_string]"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Device d;
        const std::string factory = d.get(kPasswordKey);
        EXPECT_EQ(d.run(c.input), c.printed);
        if (c.stored) {
            EXPECT_NE(d.get(kPasswordKey), *c.stored);  // never in the clear
            EXPECT_EQ(d.password_plain(), *c.stored);
        } else {
            EXPECT_EQ(d.get(kPasswordKey), factory);
        }
        EXPECT_FALSE(contains(d.root().read("var/log/messages"), "Secret1"));
    }
}

TEST(Password, FactoryPasswordComesBackAsTheFactoryFileHoldsIt)
{
    Device d;
    ASSERT_EQ(d.run("password Changed9\n"), kExiting);
    ASSERT_NE(d.get(kPasswordKey), d.factory_password());
    // Words after the command are ignored; the shell ends all the same.
    EXPECT_EQ(d.run("restore-default-password some words\npassword ?\n"), kExiting);
    EXPECT_EQ(d.get(kPasswordKey), d.factory_password());
}

TEST(Password, RestoreDefaultEndsTheShellEvenWhenTheStoreFails)
{
    Device d;
    d.daemon().stop();
    const std::string out = d.run("restore-default-password\npassword ?\n");
    EXPECT_TRUE(contains(out, "error: ")) << out;
    EXPECT_EQ(out.substr(out.size() - kExiting.size()), kExiting) << out;
}

TEST(Password, RestoreDefaultWithoutAFactoryPasswordKeepsTheShell)
{
    Device d;
    std::string factory = d.root().read("etc/default-config");
    const auto at = factory.find(kPasswordKey);
    factory.erase(at, factory.find('\n', at) + 1 - at);
    d.root().write("etc/default-config", factory);
    EXPECT_EQ(d.run("restore-default-password\npassword ?\n"),
              "file /etc/default-config is not present\n" + usage("Usage:password [password_string]"));
}

// ---- backup and restore ------------------------------------------------------

namespace {

const std::string kFtpHost = "10.0.0.5";
const std::string kFtpDir = "srv/ftp/" + kFtpHost + "/";

}  // namespace

TEST(BackupRestore, RoundTripThroughTheFtpHost)
{
    Device d;
    d.root().write(kFtpDir + ".keep", "");
    d.put(kApName, "Saved-AP");
    // The remote name keeps its blank; the password goes nowhere visible.
    EXPECT_EQ(d.run("backup-configuration " + kFtpHost + " admin s3cret-pw my backup.cfg\n"), "");
    ASSERT_EQ(d.root().read(kFtpDir + "my backup.cfg"), d.root().read("var/config"));

    d.put(kApName, "Changed-AP");
    EXPECT_EQ(d.run("restore-configuration " + kFtpHost + " admin s3cret-pw my backup.cfg\n"), "");
    EXPECT_EQ(d.get(kApName), "Saved-AP");
    EXPECT_FALSE(exists(d.root().file("tmp/config")));

    const std::string log = d.root().read("var/log/messages");
    EXPECT_TRUE(contains(log, "ftpput")) << log;
    EXPECT_TRUE(contains(log, "restore-configuration")) << log;
    EXPECT_FALSE(contains(log, "s3cret-pw")) << log;
}

TEST(BackupRestore, FailuresAreReportedAndTheConfigurationKept)
{
    struct Case {
        const char* why;
        std::function<void(Device&)> setup;
        std::string line;
        std::string printed;
    };
    const std::string cmd = " " + kFtpHost + " admin pw ";
    auto backup_as = [&](const std::string& name, std::function<std::string(std::string)> edit) {
        return [=](Device& d) { d.root().write(kFtpDir + name, edit(d.root().read("var/config"))); };
    };
    auto same = [](std::string s) { return s; };
    const Case cases[] = {
        {"backup to a host that does not answer", nullptr, "backup-configuration 10.9.9.9 admin pw b.cfg",
         "Unable to backup the configuration file\n"},
        {"backup with a refused login",
         [&](Device& d) { d.root().write("srv/ftp/" + kFtpHost + ".users", "admin right\n"); },
         "backup-configuration" + cmd + "b.cfg", "Unable to backup the configuration file\n"},
        {"restore of a file the host lacks", backup_as("other.cfg", same), "restore-configuration" + cmd + "b.cfg",
         "Unable to restore the configuration file\n"},
        {"restore with a refused login",
         [&](Device& d) {
             backup_as("b.cfg", same)(d);
             d.root().write("srv/ftp/" + kFtpHost + ".users", "admin right\n");
         },
         "restore-configuration" + cmd + "b.cfg", "Unable to restore the configuration file\n"},
        {"a name that leaves the host", backup_as("b.cfg", same),
         "restore-configuration" + cmd + "../../../etc/default-config", "Unable to restore the configuration file\n"},
        {"a truncated file", backup_as("b.cfg", [](std::string s) { return s.substr(0, s.size() / 2); }),
         "restore-configuration" + cmd + "b.cfg", "Not a valid configuration file\n"},
        {"a value the daemon would refuse",
         backup_as("b.cfg", [](std::string s) { return s + "system:basicSettings:apName bad name!\n"; }),
         "restore-configuration" + cmd + "b.cfg", "Not a valid configuration file\n"},
        {"not a configuration file at all", [&](Device& d) { d.root().write(kFtpDir + "b.cfg", "hello\n"); },
         "restore-configuration" + cmd + "b.cfg", "Not a valid configuration file\n"},
        {"secrets sealed by another device",
         [&](Device& d) {
             TempRoot other;
             d.root().write(kFtpDir + "b.cfg", other.read("var/config"));
         },
         "restore-configuration" + cmd + "b.cfg", "Not a valid configuration file\n"},
        {"backup usage", nullptr, "backup-configuration" + cmd,
         usage("backup-configuration host username password filename")},
        {"restore usage", nullptr, "restore-configuration " + kFtpHost,
         usage("restore-configuration host username password filename")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.why) + ": " + c.line);
        Device d;
        d.root().write(kFtpDir + ".keep", "");
        d.put(kApName, "Kept-AP");
        if (c.setup)
            c.setup(d);
        const std::string before = d.root().read("var/config");
        EXPECT_EQ(d.run(c.line + "\n"), c.printed);
        EXPECT_EQ(d.get(kApName), "Kept-AP");
        EXPECT_TRUE(d.root().read("var/config") == before) << "var/config changed";
        EXPECT_FALSE(exists(d.root().file("tmp/config")));
    }
}

// ---- factory default and reboot ----------------------------------------------

TEST(FactoryDefault, RestoresTheFactoryFileAndTheShellStays)
{
    Device d;
    d.put(kApName, "Custom-AP");
    EXPECT_EQ(d.run("restore-factory-default\nrestore-factory-default\n"), "");
    EXPECT_EQ(d.get(kApName), "Lumbrix");
    EXPECT_EQ(d.root().read("var/config"), d.root().read("etc/default-config"));
    // The shell goes on with the reloaded daemon, and its next save keeps
    // the restored settings.
    d.put(kApName, "Custom-AP");
    EXPECT_EQ(d.run("restore-factory-default\npassword After1\n"), kExiting);
    EXPECT_EQ(d.password_plain(), "After1");
    EXPECT_EQ(d.get(kApName), "Lumbrix");
}

TEST(FactoryDefault, ADamagedFactoryFileIsRefused)
{
    Device d;
    d.put(kApName, "Custom-AP");
    const std::string factory = d.root().read("etc/default-config");
    d.root().write("etc/default-config", factory.substr(0, factory.size() / 3));
    EXPECT_EQ(d.run("restore-factory-default\npassword ?\n"),
              "Failed to restore default configuration\n" + usage("Usage:password [password_string]"));
    EXPECT_EQ(d.get(kApName), "Custom-AP");
}

TEST(Reboot, RunsTheDeviceRebootWhichDropsUnsavedChanges)
{
    Device d;
    d.put(kApName, "Saved-AP");
    d.put(kApName, "Unsaved-AP", false);  // the reboot must lose it
    EXPECT_EQ(d.run("rebootAP extra\n"), "The system is going down for reboot NOW!\n");
    EXPECT_TRUE(contains(d.root().read("var/log/messages"), "reboot")) << d.root().read("var/log/messages");
    EXPECT_EQ(d.get(kApName), "Saved-AP");
}

// ---- firmware upgrade --------------------------------------------------------

TEST(FirmwareUpgrade, ImagesFromEachHostAreVerifiedBeforeInstalling)
{
    struct Case {
        const char* why;
        std::string image;  // what the hosts serve
        std::string line;
        std::string printed;
        bool installed;
    };
    const std::string good = lx::make_image("LX2400", "V2.0.1", "new firmware\n");
    std::string corrupt = good;
    corrupt.back() = '!';
    const std::string foreign = lx::make_image("LX5800", "V2.0.1", "new firmware\n");
    const std::string http_failed = "firmware_upgrade failed\n";
    const std::string tftp_echo = "10.0.0.2\nimage.bin\n";
    const std::string tftp_failed = tftp_echo + "firmware upgrade from tftp-server failed\n";
    const std::string ftp_echo = "admin\n10.0.0.3\nimage.bin\n";
    const std::string ftp_failed = ftp_echo + "firmware upgrade from ftp-server failed\n";
    const Case cases[] = {
        {"web", good, "firmware-upgrade http://fw.example/images/image.bin", "", true},
        {"web with a port and a query", good, "firmware-upgrade HTTP://fw.example:8080/images/image.bin?x=1", "", true},
        {"web, credentials in the URL", good, "firmware-upgrade http://admin:fw-pass@fw.example/images/image.bin", "",
         true},
        {"tftp: file first to the utility", good, "firmware-upgrade-tftp 10.0.0.2 image.bin", tftp_echo, true},
        {"ftp: the password is not printed", good, "firmware-upgrade-ftp admin fw-pass 10.0.0.3 image.bin", ftp_echo,
         true},
        {"web, corrupt", corrupt, "firmware-upgrade http://fw.example/images/image.bin", http_failed, false},
        {"tftp, corrupt", corrupt, "firmware-upgrade-tftp 10.0.0.2 image.bin", tftp_failed, false},
        {"ftp, corrupt", corrupt, "firmware-upgrade-ftp admin fw-pass 10.0.0.3 image.bin", ftp_failed, false},
        {"another product's image", foreign, "firmware-upgrade-tftp 10.0.0.2 image.bin", tftp_failed, false},
        {"ftp, refused login", good, "firmware-upgrade-ftp admin wrong 10.0.0.3 image.bin", ftp_failed, false},
        {"missing file", good, "firmware-upgrade-tftp 10.0.0.2 other.bin",
         "10.0.0.2\nother.bin\n"
         "firmware upgrade from tftp-server failed\n",
         false},
        {"a host name that leaves the tftp hosts", good, "firmware-upgrade-tftp ../http/fw.example images/image.bin",
         "../http/fw.example\nimages/image.bin\nfirmware upgrade from tftp-server failed\n", false},
        {"a file name that leaves the host", good,
         "firmware-upgrade-tftp 10.0.0.2 ../../http/fw.example/images/image.bin",
         "10.0.0.2\n../../http/fw.example/images/image.bin\nfirmware upgrade from tftp-server failed\n", false},
        {"unknown host", good, "firmware-upgrade http://elsewhere.example/images/image.bin", http_failed, false},
        {"not a web URL", good, "firmware-upgrade ftp://fw.example/images/image.bin", http_failed, false},
        {"? is passed on as the URL", good, "firmware-upgrade ?", http_failed, false},
        {"shell words stay in the URL", good, "firmware-upgrade http://fw.example/images/image.bin;touch${IFS}pwned",
         http_failed, false},
        {"web usage", good, "firmware-upgrade", usage("Usage:firmware-upgrade [URL]"), false},
        {"tftp usage", good, "firmware-upgrade-tftp 10.0.0.2",
         usage("Usage:firmware-upgrade-tftp [ip-address filename]"), false},
        {"tftp ?", good, "firmware-upgrade-tftp 10.0.0.2 ?", usage("Usage:firmware-upgrade-tftp [ip-address filename]"),
         false},
        {"ftp usage", good, "firmware-upgrade-ftp admin fw-pass 10.0.0.3",
         usage("Usage:firmware-upgrade-ftp [username password ip-address filename]"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.why) + ": " + c.line);
        Device d;
        d.root().write("srv/http/fw.example/images/image.bin", c.image);
        d.root().write("srv/tftp/10.0.0.2/image.bin", c.image);
        d.root().write("srv/ftp/10.0.0.3/image.bin", c.image);
        d.root().write("srv/ftp/10.0.0.3.users", "admin fw-pass\n");
        const std::string before = d.version();
        EXPECT_EQ(d.run(c.line + "\n"), c.printed);
        EXPECT_EQ(d.version(), c.installed ? "V2.0.1" : before);
        EXPECT_EQ(exists(d.root().file("dev/mtd2")), c.installed);
        if (c.installed) {
            EXPECT_EQ(d.root().read("dev/mtd2"), c.image);
        }
        const std::string log = d.root().read("var/log/messages");
        EXPECT_TRUE(contains(log, "firmware-upgrade-") || c.printed.rfind("\n\r", 0) == 0) << log;
        EXPECT_FALSE(contains(log, "fw-pass")) << log;
        EXPECT_FALSE(exists(d.root().file("home/cli/menu/pwned")));
    }
}

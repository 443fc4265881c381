// The maintenance commands end to end: the real shell, the real daemon and
// the device's own maintenance utilities in a temporary device root.
// Transfers over real servers are in transfer_e2e_test.cpp.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "device.h"
#include "maintenance.h"
#include "secretbox.h"


namespace {

const std::string kPasswordKey = "system:basicSettings:adminPasswd";
const std::string kApName = "system:basicSettings:apName";
const std::string kExiting = "Exiting as password is changed.\n";

using lxtest::usage;

bool contains(const std::string& hay, const std::string& needle)
{
    return hay.find(needle) != std::string::npos;
}

// The shared device, and what these commands restore or report.
class Device : public lxtest::Device {
public:
    // The stored password opened under this device's key ("" when it does not open).
    std::string password_plain()
    {
        const auto key = lx::load_key(root().file("etc/db_enc.key"));
        const auto plain = key ? lx::open_secret(*key, get(kPasswordKey)) : std::nullopt;
        return plain.value_or("");
    }

    std::string factory_password() const
    {
        const std::string text = root().read("etc/default-config");
        const auto at = text.find(kPasswordKey + " ") + kPasswordKey.size() + 1;
        return text.substr(at, text.find('\n', at) - at);
    }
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

// ---- factory default and reboot ----------------------------------------------

TEST(FactoryDefault, RestoresTheFactoryFileAndTheShellStays)
{
    Device d;
    d.put({{kApName, "Custom-AP"}});
    EXPECT_EQ(d.run("restore-factory-default\nrestore-factory-default\n"), "");
    EXPECT_EQ(d.get(kApName), "Lumbrix");
    EXPECT_EQ(d.root().read("var/config"), d.root().read("etc/default-config"));
    // The shell goes on with the reloaded daemon, and its next save keeps
    // the restored settings.
    d.put({{kApName, "Custom-AP"}});
    EXPECT_EQ(d.run("restore-factory-default\npassword After1\n"), kExiting);
    EXPECT_EQ(d.password_plain(), "After1");
    EXPECT_EQ(d.get(kApName), "Lumbrix");
}

TEST(FactoryDefault, ADamagedFactoryFileIsRefused)
{
    Device d;
    d.put({{kApName, "Custom-AP"}});
    const std::string factory = d.root().read("etc/default-config");
    d.root().write("etc/default-config", factory.substr(0, factory.size() / 3));
    EXPECT_EQ(d.run("restore-factory-default\npassword ?\n"),
              "Failed to restore default configuration\n" + usage("Usage:password [password_string]"));
    EXPECT_EQ(d.get(kApName), "Custom-AP");
}

TEST(Reboot, RunsTheDeviceRebootWhichDropsUnsavedChanges)
{
    Device d;
    d.put({{kApName, "Saved-AP"}});
    d.put_unsaved({{kApName, "Unsaved-AP"}});  // the reboot must lose it
    EXPECT_EQ(d.run("rebootAP extra\n"), "The system is going down for reboot NOW!\n");
    EXPECT_TRUE(contains(d.root().read("var/log/messages"), "reboot")) << d.root().read("var/log/messages");
    EXPECT_EQ(d.get(kApName), "Saved-AP");
}

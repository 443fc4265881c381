// Every key the shell's commands and displays read or write is one the
// daemon knows: a setting of its model with a factory default, a subtree or
// record prefix of such settings, or a monitor key it answers. The keys are
// taken from the shell's own sources, so a key added to a command without a
// place in the daemon fails here rather than on a device.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "codec.h"
#include "service.h"
#include "settings.h"

namespace {

namespace fs = std::filesystem;

// Every "system:..." text literal of the shell's command and display code.
std::set<std::string> shell_key_literals()
{
    std::set<std::string> keys;
    const std::regex literal("\"(system:[A-Za-z0-9:]*)\"");
    for (const char* dir : {"commands", "cli"})
        for (const auto& e : fs::recursive_directory_iterator(fs::path(LX_SOURCE_DIR) / dir)) {
            const std::string ext = e.path().extension().string();
            if (ext != ".cpp" && ext != ".h")
                continue;
            std::ifstream in(e.path());
            std::stringstream text;
            text << in.rdbuf();
            const std::string s = text.str();
            for (std::sregex_iterator m(s.begin(), s.end(), literal), end; m != end; ++m)
                keys.insert((*m)[1].str());
        }
    return keys;
}

bool any_key_starts_with(std::string_view prefix)
{
    for (const confd::KeyDef& d : confd::key_defs())
        if (d.key.starts_with(prefix))
            return true;
    return false;
}

// A literal the code completes with an index ("...:vap" + 3) or a name
// ("...:wlan0:" + "channel").
bool is_record_prefix(std::string_view k)
{
    for (std::string_view stem : {":", ":wlan", ":vap", ":sta", ":wds"})
        if (k.ends_with(stem))
            return true;
    return false;
}

confd::Service monitor_device()
{
    confd::Service svc("/nonexistent/var/config", "/nonexistent/etc/default-config",
                       {{"system:monitor:region", "WW"},
                        {"system:monitor:productId", "LX2400"},
                        {"system:monitor:sysSerialNumber", "LX0100000001"},
                        {"system:monitor:sysVersion", "V1.4.2"},
                        {"system:monitor:macAddress:wlan0", "02-4C-58-00-00-01"},
                        {"system:monitor:ethernetMacAddress", "02-4C-58-00-00-00"}});
    svc.boot();
    // One trusted station and one known neighbour, so that those lists hold
    // something to answer with.
    const std::string detected =
        svc.handle(confd::Channel::get, dbcom::kOpGet, "system:monitor:apList:detectedApTable:wlan0\n").payload;
    const std::string first = detected.substr(detected.find(' ') + 1, 17);
    svc.handle(confd::Channel::set, dbcom::kOpSet,
               "system:apList:knownApTable:wlan0:" + first +
                   " 1\nsystem:accessControlSettings:wlanAccessControlLocalTable:wlan0:02-00-00-00-00-01 1\n");
    return svc;
}

// What the daemon answers for a monitor text, read the way the shell reads it.
bool monitor_answers(confd::Service& svc, const std::string& k)
{
    const std::string asked = is_record_prefix(k) && !k.ends_with(":") ? k + "0" : k;
    return !svc.handle(confd::Channel::get, dbcom::kOpGet, asked + "\n").payload.empty() ||
           !svc.handle(confd::Channel::get, dbcom::kOpIterate, asked + "\n").payload.empty();
}

TEST(ShellKeys, TheDaemonKnowsEveryKeyTheShellUses)
{
    const std::set<std::string> keys = shell_key_literals();
    ASSERT_GT(keys.size(), 100u) << "the shell's sources were not found under " << LX_SOURCE_DIR;
    confd::Service svc = monitor_device();
    for (const std::string& k : keys) {
        SCOPED_TRACE(k);
        if (k.starts_with("system:monitor:")) {
            EXPECT_TRUE(monitor_answers(svc, k)) << "no monitor key answers";
        } else if (const confd::KeyDef* d = confd::find_key(k)) {
            if (!confd::is_secret(*d->type) && d->type->kind != confd::Kind::fact) {
                EXPECT_TRUE(confd::valid(*d->type, d->def)) << "factory default '" << d->def << "'";
            }
        } else {
            // A subtree asked for whole, a table's entries, or a record the
            // code completes.
            const std::string entry = (k.ends_with(":wlan") ? k + "0" : k) + ":00-00-00-00-00-00";
            EXPECT_TRUE(any_key_starts_with(k + ":") || confd::find_table_of(entry) ||
                        (is_record_prefix(k) && any_key_starts_with(k)))
                << "the daemon does not know it";
        }
    }
}

// Seen from outside: each setting of the factory configuration answers a get
// with its factory value, the device's facts included.
TEST(ShellKeys, FactsAndNewSettingsAreServedWithTheirDefaults)
{
    confd::Service svc = monitor_device();
    const std::pair<const char*, const char*> cases[] = {
        {"system:basicSettings:sysMacAddress", "02-4C-58-00-00-00"},
        {"system:basicSettings:sysVersion", "V1.4.2"},
        {"system:wlanSettings:wlanSettingTable:wlan0:clientSeparationDiffssid", "0"},
        {"system:wlanSettings:wlanSettingTable:wlan0:amsdu", "0"},
        {"system:wlanSettings:wlanSettingTable:wlan0:extProtSpec", "20"},
    };
    for (const auto& [key, value] : cases)
        EXPECT_EQ(svc.handle(confd::Channel::get, dbcom::kOpGet, std::string(key) + "\n").payload,
                  std::string(key) + " " + value + "\n");
    // A fact is the device's: no client changes it.
    EXPECT_NE(svc.handle(confd::Channel::set, dbcom::kOpSet, "system:basicSettings:sysVersion V9\n").flags, 0);
    EXPECT_EQ(svc.handle(confd::Channel::get, dbcom::kOpGet, "system:basicSettings:sysVersion\n").payload,
              "system:basicSettings:sysVersion V1.4.2\n");
}

}  // namespace

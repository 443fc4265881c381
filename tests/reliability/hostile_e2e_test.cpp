// Hostile arguments to every command that takes free text, an address, a
// URL or a file name, typed into the real shell on a real device. Whatever
// the argument holds: no command outside the command's own runs (an
// injected one would create the canary file), every device utility is
// started with its fixed argument vector (the utilities are replaced by
// recorders), the shell neither crashes nor hangs, a refused argument
// changes nothing, an accepted one changes only the command's own settings,
// and the log stays one plain line per entry.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "codec.h"
#include "device.h"
#include "harness.h"

namespace {

using lxtest::Device;

const std::string kVap0 = "system:vapSettings:vapSettingTable:wlan0:vap0:";
const std::string kSec1 = "config interface wlan 2.4GHz security-profile 1 ";
const std::string kRemote = "system:remoteSettings:";

// "{C}" stands for the canary's path: a file that exists only if a command
// interpreter ran text of the argument as a command.
struct Payload {
    const char* name;
    std::string text;
};

std::vector<Payload> payloads()
{
    return {
        {"semicolon", ";touch${IFS}{C}"},
        {"command substitution", "$(touch${IFS}{C})"},
        {"backquotes", "`touch${IFS}{C}`"},
        {"pipe", "|touch${IFS}{C}"},
        {"and", "x&&touch${IFS}{C}"},
        {"redirection", ">{C}"},
        {"quotes", "'\";touch${IFS}{C};'"},
        {"carriage return", "a\r;touch${IFS}{C}"},
        // The line ends at the line feed; what follows is a line of its own.
        {"line feed", "a\nlx-after-line-feed"},
        {"nul", std::string("a\0;touch${IFS}{C}", 19)},
        {"escape sequences", "\x1b[2J\x1b]0;x\x07\x1b[31m"},
        {"format directives", "%s%s%n%x%99999999d"},
        {"parent directories", "../../../../../../../../etc/passwd"},
        {"leading dash", "--output={C}"},
        {"1 MiB", std::string(1 << 20, 'A')},
    };
}

// A device utility's argument vector: "*" is one argument of any text.
using Shape = std::vector<std::string>;

const std::map<std::string, Shape> kShapes = {
    {"ftpput", {"-u", "*", "-p", "-", "*", "*", "/var/config"}},
    {"ftpget", {"-u", "*", "-p", "-", "*", "/tmp/config", "*"}},
    {"verify-config.sh", {"/tmp/config"}},
    {"restore-configuration", {"/tmp/config"}},
    {"firmware-upgrade-wget", {"*"}},
    {"firmware-upgrade-tftp", {"*", "*"}},
    {"firmware-upgrade-ftp", {"*", "-", "*", "*"}},
};

struct Row {
    std::string before, after;        // the line is before + argument + after
    lxtest::Settings setup;           // stored first
    std::vector<std::string> keys;    // what an accepted argument may change (prefixes)
};

void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.before << "ARGUMENT" << row.after;
}

std::vector<Row> rows()
{
    const std::string acl = "system:accessControlSettings:wlanAccessControlLocalTable:wlan0:";
    const lxtest::Settings snmp = {{kRemote + "snmpStatus", "1"}};
    return {
        {"config apname ", "", {}, {"system:basicSettings:apName"}},
        {kSec1 + "ssid ", "", {}, {kVap0 + "ssid"}},
        {kSec1 + "name ", "", {}, {kVap0 + "vapProfileName"}},
        {kSec1 + "presharedkey ", "", {}, {kVap0 + "presharedKey"}},
        {kSec1 + "wep-pass-phrase ", "", {{kVap0 + "encryption", "1"}}, {kVap0 + "wep"}},
        {"config snmp read-community ", "", snmp, {kRemote + "readOnlyCommunity"}},
        {"config snmp write-community ", "", snmp, {kRemote + "readWriteCommunity"}},
        {"config snmp trap-community ", "", snmp, {kRemote + "trapServerCommunity"}},
        {"config snmp trap-server ", "", snmp, {kRemote + "trapServerIP"}},
        {"config radius authentication-server-primary ", "", {}, {"system:info802dot1x:authinfo:priRadIpAddr"}},
        {"config radius authentication-server-primary-sharedsecret ", "", {},
         {"system:info802dot1x:authinfo:priRadSharedSecret"}},
        {"config time ntp-server ", "", {}, {"system:timeSettings:ntpAddr"}},
        {"config log syslog-server-ip ", "", {{"system:logSettings:syslogStatus", "1"}},
         {"system:logSettings:syslogSrvIp"}},
        {"config http-redirect-url ", "", {{"system:httpRedirectSettings:httpRedirectStatus", "1"}},
         {"system:httpRedirectSettings:httpRedirectURL"}},
        {"config ip address ", " 255.255.255.0", {}, {"system:basicSettings:ipAddr", "system:basicSettings:netmaskAddr"}},
        {"config ip dns-server ", " 10.0.0.2", {}, {"system:basicSettings:priDnsAddr", "system:basicSettings:sndDnsAddr"}},
        {"config interface wlan 2.4GHz macacl-add ", "", {}, {acl}},
        {"password ", "", {}, {"system:basicSettings:adminPasswd"}},
        {"backup-configuration ", " admin secret cfg", {}, {}},
        {"backup-configuration 127.0.0.1 ", " secret cfg", {}, {}},
        {"backup-configuration 127.0.0.1 admin ", " cfg", {}, {}},
        {"backup-configuration 127.0.0.1 admin secret ", "", {}, {}},
        {"restore-configuration 127.0.0.1 admin secret ", "", {}, {}},
        {"firmware-upgrade ", "", {}, {}},
        {"firmware-upgrade-tftp ", " fw.img", {}, {}},
        {"firmware-upgrade-tftp 127.0.0.1 ", "", {}, {}},
        {"firmware-upgrade-ftp admin ", " 127.0.0.1 fw.img", {}, {}},
        {"firmware-upgrade-ftp admin secret 127.0.0.1 ", "", {}, {}},
        {"show configuration > ", " | cat", {}, {}},
        {"show log > ", "", {}, {}},
        {"batch ", "", {}, {}},
    };
}

std::string replace_all(std::string s, const std::string& from, const std::string& to)
{
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

std::map<std::string, std::string> settings_of(const std::string& file)
{
    std::map<std::string, std::string> m;
    std::string_view rest = file;
    while (!rest.empty()) {
        const dbcom::NameValue nv = dbcom::parse_namevalue(rest);
        if (nv.name)
            m[*nv.name] = nv.value.value_or("");
        if (!nv.rest)
            break;
        rest.remove_prefix(*nv.rest);
    }
    return m;
}

// Each device utility becomes a recorder of its argument vector: fields
// ended by 0x1f, records by 0x1e. It reads its input (a password) and
// succeeds, so that the commands go on as far as they would.
void install_recorders(const lxtest::TempRoot& root)
{
    for (const auto& [name, shape] : kShapes) {
        const std::string path = root.file("usr/local/bin/" + name);
        root.write("usr/local/bin/" + name,
                   "#!/bin/sh\n{ printf '%s\\037' \"${0##*/}\" \"$@\"; printf '\\036'; } >> " +
                       root.file("var/run/argv") + "\ncat >/dev/null\nexit 0\n");
        ::chmod(path.c_str(), 0755);
    }
}

std::vector<std::vector<std::string>> recorded(const lxtest::TempRoot& root)
{
    std::vector<std::vector<std::string>> calls;
    std::ifstream in(root.file("var/run/argv"), std::ios::binary);
    std::string record;
    while (std::getline(in, record, '\x1e')) {
        std::vector<std::string> argv;
        std::string field;
        std::istringstream fields(record);
        while (std::getline(fields, field, '\x1f'))
            argv.push_back(field);
        calls.push_back(argv);
    }
    return calls;
}

bool fits(const std::vector<std::string>& argv)
{
    if (argv.empty() || !kShapes.contains(argv[0]))
        return false;
    const Shape& shape = kShapes.at(argv[0]);
    if (argv.size() != shape.size() + 1)
        return false;
    for (std::size_t i = 0; i < shape.size(); ++i)
        if (shape[i] != "*" && shape[i] != argv[i + 1])
            return false;
    return true;
}

bool refused(const std::string& out)
{
    for (const char* word : {"error", "ERROR", "Error", "enter a valid", "should be", "not allowed", "sage", "invalid",
                             "not accepted", "only alphanumeric"})
        if (out.find(word) != std::string::npos)
            return true;
    return false;
}

bool plain_log(const std::string& log)
{
    for (unsigned char c : log)
        if (c < 0x20 && c != '\n')
            return false;
    return true;
}

}  // namespace

class HostileArguments : public ::testing::TestWithParam<Row> {
};

TEST_P(HostileArguments, NoCommandOutsideItsTemplate)
{
    const Row& row = GetParam();
    int runs = 0;
    {
        Device d;
        d.put(row.setup);
        install_recorders(d.root());
        const std::string canary = d.root().file("pwned");
        for (const Payload& p : payloads()) {
            SCOPED_TRACE(row.before + "<" + p.name + ">" + row.after);
            const std::string arg = replace_all(p.text, "{C}", canary);
            const std::string before = d.saved();
            ::unlink(d.root().file("var/run/argv").c_str());
            const lxtest::RunResult r = lxtest::run_cli(d.root(), row.before + arg + row.after + "\n", {}, 20);
            ++runs;
            EXPECT_EQ(r.status, 0) << "the shell crashed or hung";
            EXPECT_FALSE(std::filesystem::exists(canary)) << "an injected command ran";
            ::unlink(canary.c_str());
            for (const auto& argv : recorded(d.root())) {
                std::string shown;
                for (const auto& a : argv)
                    shown += "[" + a.substr(0, 60) + "]";
                EXPECT_TRUE(fits(argv)) << "utility started outside its shape: " << shown;
            }
            const auto was = settings_of(before), now = settings_of(d.saved());
            std::vector<std::string> changed;
            for (const auto& [k, v] : now)
                if (!was.contains(k) || was.at(k) != v)
                    changed.push_back(k);
            for (const auto& [k, v] : was)
                if (!now.contains(k))
                    changed.push_back(k);
            for (const std::string& k : changed) {
                EXPECT_FALSE(refused(r.out)) << "refused, yet " << k << " changed; the shell said: "
                                             << r.out.substr(0, 200);
                bool own = false;
                for (const std::string& prefix : row.keys)
                    own = own || k.starts_with(prefix);
                EXPECT_TRUE(own) << k << " changed";
            }
            EXPECT_TRUE(plain_log(d.log())) << "control characters reached the log";
        }
    }
    // The reliability runner adds these up.
    std::printf("hostile runs: %d\n", runs);
}

std::string test_name(const ::testing::TestParamInfo<Row>& info)
{
    std::string name = std::to_string(info.index) + "_";
    for (char c : info.param.before + "x" + info.param.after)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Commands, HostileArguments, ::testing::ValuesIn(rows()), test_name);

// Remote login, SNMP and RADIUS commands end to end: stored values read back
// from the daemon, the refusals with nothing saved, the SNMP and client-mode
// gates, the usage texts, and shared secrets sealed before they are stored.
#include <gtest/gtest.h>

#include "svc_device.h"

using namespace svctest;

namespace {

// Key prefixes for the login and SNMP settings, RADIUS authentication and accounting, and the
// shared 802.1X settings.
const std::string kRemote = "system:remoteSettings:";
const std::string kAuth = "system:info802dot1x:authinfo:";
const std::string kAccnt = "system:info802dot1x:accntinfo:";
const std::string kAuthSetting = "system:info802dot1x:authSetting:";
// The SNMP commands other than snmp-status are refused while this is not 1, so their accepted rows
// start here.
const Settings kSnmpOn = {{kRemote + "snmpStatus", "1"}};

}  // namespace

TEST(RemoteAndSnmp, MainPathsStoreTheirValues)
{
    // The rows show that enable and disable are stored as 1 and 0, that remote login is still
    // accepted under kClientMode, and that a trap port is stored exactly as typed, leading zero
    // included; 65535 is the top of the accepted range.
    run_cases({
        {"ssh off", {}, "config remote ssh disable", "", {{kRemote + "sshStatus", "0"}}},
        {"telnet on", {}, "config remote telnet enable", "", {{kRemote + "telnetStatus", "1"}}},
        {"snmp on", {}, "config snmp snmp-status enable", "", {{kRemote + "snmpStatus", "1"}}},
        {"login services work in client mode too",
         kClientMode,
         "config remote telnet enable",
         "",
         {{kRemote + "telnetStatus", "1"}}},
        {"trap server", kSnmpOn, "config snmp trap-server 10.0.0.5", "", {{kRemote + "trapServerIP", "10.0.0.5"}}},
        {"trap port stored as typed", kSnmpOn, "config snmp trap-port 01620", "", {{kRemote + "trapPort", "01620"}}},
        {"highest trap port", kSnmpOn, "config snmp trap-port 65535", "", {{kRemote + "trapPort", "65535"}}},
    });
}

// Communities grant access to the agent: the factory ones and those typed
// are stored sealed, and nothing but the display shows them as typed.
TEST(RemoteAndSnmp, CommunitiesAreStoredSealed)
{
    // A fresh Device holds the factory communities: get must return something other than the plain
    // word, and secret must give the plain word back.
    Device fresh;
    // The factory file is searched for each community as a plain 'key value' line, which must not
    // be found.
    const std::string factory = fresh.root().read("etc/default-config");
    // public, public and private are the plain values the three factory keys must unseal to.
    for (const auto& [key, plain] : {std::pair<std::string, std::string>{"trapServerCommunity", "public"},
                                     {"readOnlyCommunity", "public"},
                                     {"readWriteCommunity", "private"}}) {
        SCOPED_TRACE(key);
        EXPECT_NE(fresh.get(kRemote + key), plain);
        EXPECT_EQ(fresh.secret(kRemote + key), plain);
        EXPECT_EQ(factory.find(kRemote + key + " " + plain + "\n"), std::string::npos);
    }

    // name is a std::string so that a 31-character name can be built for read-community.
    struct Row {
        const char* command;
        std::string name;
        const char* key;
        const char* label;  // its row in the SNMP display
    } rows[] = {
        {"trap-community", "Trap7", "trapServerCommunity", "trap-server-community"},
        {"read-community", std::string(31, 'r'), "readOnlyCommunity", "read-community"},
        {"write-community", "rw2", "readWriteCommunity", "read-write-community"},
    };
    // Each row uses its own Device with SNMP on, so one community's value cannot show up in
    // another row's checks.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.command);
        Device d;
        d.put(kSnmpOn);
        // The command must print nothing at all; the trailing newline ends the typed line.
        EXPECT_EQ(d.run("config snmp " + std::string(r.command) + " " + r.name + "\n"), "");
        EXPECT_EQ(d.secret(kRemote + r.key), r.name);
        // The saved configuration and the log are both searched for the plain name, which must
        // appear in neither.
        EXPECT_EQ(d.saved().find(r.name), std::string::npos) << "in the clear in var/config";
        EXPECT_EQ(d.log().find(r.name), std::string::npos) << "in the clear in the log";
        const std::string shown = "\t" + std::string(r.label) + " " + r.name + "\n";
        // show configuration prints the community unsealed, under a label that differs from the
        // command word for the trap and write communities.
        EXPECT_NE(d.run("show configuration\n").find(shown), std::string::npos);
    }
}

TEST(RemoteAndSnmp, RefusalsSaveNothing)
{
    // The text for input that is not all digits, a leading sign included.
    const std::string range = "enter a valid value [range: 1-65535]\n";
    // The text for all-digit input outside 1 to 65535, including 0 and a number too long for any
    // integer type.
    const std::string port = "error: port number  should be between 1 and 65535 \n";
    // On read-community a blank falls under this text, while trap-community names the blank itself
    // unless a bad character comes first: in 'a_b c' the underscore is met before the blank.
    const std::string alnum = "error: only alphanumeric characters are accepted,enter valid name\n";
    run_cases({
        {"words are case-sensitive", {}, "config remote ssh Enable", "enter a valid option \n", {}},
        {"unknown word", {}, "config snmp snmp-status on", "enter a valid option \n", {}},
        {"port 0 is a number out of range", kSnmpOn, "config snmp trap-port 0", port, {}},
        {"past the last port", kSnmpOn, "config snmp trap-port 65536", port, {}},
        {"too many digits for a number is still out of range",
         kSnmpOn,
         "config snmp trap-port 99999999999",
         port,
         {}},
        {"not all digits", kSnmpOn, "config snmp trap-port 8a", range, {}},
        {"a sign is not a digit", kSnmpOn, "config snmp trap-port -1", range, {}},
        {"snmp off: only the gate speaks",
         {},
         "config snmp trap-port 8a",
         "error: enable snmp-status before configuring trap-port\n",
         {}},
        {"snmp off",
         {},
         "config snmp trap-server 10.0.0.5",
         "error: enable snmp-status before configuring trap-server\n",
         {}},
        {"snmp off",
         {},
         "config snmp trap-community abc",
         "error: enable snmp-status before configuring trap-community\n",
         {}},
        {"snmp off",
         {},
         "config snmp read-community abc",
         "error: enable snmp-status before configuring read-community\n",
         {}},
        {"snmp off",
         {},
         "config snmp write-community abc",
         "error: enable snmp-status before configuring write-community\n",
         {}},
        {"trap community names the blank",
         kSnmpOn,
         "config snmp trap-community my com",
         "error: trap community name must not contain space\n",
         {}},
        {"read community: a blank is just not alphanumeric", kSnmpOn, "config snmp read-community my com", alnum, {}},
        {"the first bad character decides", kSnmpOn, "config snmp trap-community a_b c", alnum, {}},
        {"write community", kSnmpOn, "config snmp write-community pa$$", alnum, {}},
        {"32 characters",
         kSnmpOn,
         "config snmp read-community " + std::string(32, 'r'),
         "string should be 1 to 32 characters\n",
         {}},
        {"32 characters",
         kSnmpOn,
         "config snmp write-community " + std::string(32, 'w'),
         "string should be 1 to 32 characters\n",
         {}},
        {"32 characters",
         kSnmpOn,
         "config snmp trap-community " + std::string(32, 't'),
         "string should be 1 to 31 characters\n",
         {}},
        {"three fields", kSnmpOn, "config snmp trap-server 10.0.0", "enter a valid address \n", {}},
        {"field past 255", kSnmpOn, "config snmp trap-server 10.0.0.256", "enter a valid address\n", {}},
        {"empty field", kSnmpOn, "config snmp trap-server 10..0.1", "enter a valid address\n", {}},
        {"reserved host part",
         kSnmpOn,
         "config snmp trap-server 10.0.0.255",
         "error: This IP Address is not allowed, since IP address in format x.x.x.0\n and x.x.x.255 belongs to "
         "Reserved IP Address category.\n",
         {}},
        {"loopback", kSnmpOn, "config snmp trap-server 127.0.0.1", "error: Loopback Address not allowed \n", {}},
    });
}

TEST(Radius, MainPathsStoreTheirValues)
{
    // Both primary addresses are set, since each secondary server command needs its own primary
    // first.
    const Settings primaries = {{kAuth + "priRadIpAddr", "10.0.0.1"}, {kAccnt + "priAcntIpAddr", "10.0.0.3"}};
    // The ports row sends four commands in one text, one per line, and expects no output from any
    // of them; 1 and 65535 are the ends of the port range, and 99999 the top of the
    // re-authentication range. The interval is accepted on a fresh Device, where the update
    // condition has not been put to 0.
    run_cases({
        {"auth primary",
         {},
         "config radius authentication-server-primary 10.0.0.1",
         "",
         {{kAuth + "priRadIpAddr", "10.0.0.1"}}},
        {"auth secondary after its primary",
         primaries,
         "config radius authentication-server-secondary 10.0.0.2",
         "",
         {{kAuth + "sndRadIpAddr", "10.0.0.2"}}},
        {"accounting primary",
         {},
         "config radius accounting-server-primary 10.0.0.3",
         "",
         {{kAccnt + "priAcntIpAddr", "10.0.0.3"}}},
        {"accounting secondary after its primary",
         primaries,
         "config radius accounting-server-secondary 10.0.0.4",
         "",
         {{kAccnt + "sndAcntIpAddr", "10.0.0.4"}}},
        {"ports",
         {},
         "config radius authentication-server-primary-port 1645\n"
         "config radius authentication-server-secondary-port 1\n"
         "config radius accounting-server-primary-port 1646\n"
         "config radius accounting-server-secondary-port 65535",
         "",
         {{kAuth + "priRadPort", "1645"},
          {kAuth + "sndRadPort", "1"},
          {kAccnt + "priAcntPort", "1646"},
          {kAccnt + "sndAcntPort", "65535"}}},
        {"re-authentication",
         {},
         "config radius reauthentication-time 99999",
         "",
         {{kAuthSetting + "reauthTime", "99999"}}},
        {"group key update off",
         {},
         "config radius update-global-key disable",
         "",
         {{kAuthSetting + "wpaGroupKeyUpdateCondition", "0"}}},
        {"group key interval while updating",
         {},
         "config radius update-global-key-interval 1",
         "",
         {{kAuthSetting + "wpaGroupKeyUpdateIntervalSecond", "1"}}},
    });
}

TEST(Radius, RefusalsSaveNothing)
{
    // Every port command except the authentication secondary prints this text, with no separate
    // text for non-digits: 0, 65536 and 18x all end here.
    const std::string port = "error: invalid port number, port should be an integer value between 1 and 65535\n";
    // While the update condition is 0, the interval command is refused even for a value inside its
    // range.
    const Settings update_off = {{kAuthSetting + "wpaGroupKeyUpdateCondition", "0"}};
    run_cases({
        {"secondary before primary",
         {},
         "config radius authentication-server-secondary 10.0.0.2",
         "error: configure primary radius authentication server before configuring secondary radius "
         "authentication server\n",
         {}},
        {"secondary before primary",
         {{kAuth + "priRadIpAddr", "10.0.0.1"}},
         "config radius accounting-server-secondary 10.0.0.4",
         "error: configure primary radius accounting server before configuring secondary radius accounting "
         "server\n",
         {}},
        {"three fields", {}, "config radius authentication-server-primary 10.0.0", "enter valid address \n", {}},
        {"field past 255", {}, "config radius accounting-server-primary 10.0.300.1", "enter a valid address\n", {}},
        {"no address clears the server",
         {},
         "config radius authentication-server-primary 0.0.0.0",
         "error: This IP Address is not allowed, since IP address in format x.x.x.0\n and x.x.x.255 belongs to "
         "Reserved IP Address category.\n",
         {}},
        {"multicast",
         {},
         "config radius authentication-server-primary 224.0.0.9",
         "error: Multicast Address not allowed \n",
         {}},
        {"port 0", {}, "config radius authentication-server-primary-port 0", port, {}},
        {"port past the last", {}, "config radius accounting-server-primary-port 65536", port, {}},
        {"port not a number", {}, "config radius accounting-server-secondary-port 18x", port, {}},
        {"auth secondary's own text",
         {},
         "config radius authentication-server-secondary-port 0",
         "error: invalid port number, port should be an integer value between 1 and 65535 \n",
         {}},
        {"no seconds",
         {},
         "config radius reauthentication-time 0",
         "reauthentication time should be between 1 and 99999(seconds) \n",
         {}},
        {"too many seconds",
         {},
         "config radius reauthentication-time 100000",
         "reauthentication time should be between 1 and 99999(seconds) \n",
         {}},
        {"not digits", {}, "config radius reauthentication-time 1h", "enter a valid value [range: 1-99999]\n", {}},
        {"interval while not updating",
         update_off,
         "config radius update-global-key-interval 3600",
         "error: enable Global Key updation\n",
         {}},
        {"interval out of range",
         {},
         "config radius update-global-key-interval 0",
         "Global Key updation time should be between 1 and 99999(seconds) \n",
         {}},
        {"interval not digits",
         {},
         "config radius update-global-key-interval 1.5",
         "enter a valid value [range: 1-99999]\n",
         {}},
        {"update word", {}, "config radius update-global-key yes", "enter a valid option \n", {}},
    });
}

TEST(Radius, SharedSecretsAreSealedBeforeTheyAreStored)
{
    // too_long is the text printed for 128 characters: 1 to 127 for the authentication primary, 0
    // to 127 for the other three.
    struct SecretCase {
        std::string path;
        std::string key;
        std::string too_long;
    } cases[] = {
        {"config radius authentication-server-primary-sharedsecret", kAuth + "priRadSharedSecret",
         "string should be 1 to 127 characters\n"},
        {"config radius authentication-server-secondary-sharedsecret", kAuth + "sndRadSharedSecret",
         "string should be 0 to 127 characters\n"},
        {"config radius accounting-server-primary-sharedsecret", kAccnt + "priAcntSharedSecret",
         "string should be 0 to 127 characters\n"},
        {"config radius accounting-server-secondary-sharedsecret", kAccnt + "sndAcntSharedSecret",
         "string should be 0 to 127 characters\n"},
    };
    // Blanks, entity characters, a colon and a backslash: the secret is
    // stored as its escaped entity form, sealed.
    const std::string secret = "Rad Key&<1>:x\\y";
    // Blank becomes &nbsp;, & becomes &amp;, < and > become numeric entities, and the colon and
    // the backslash each get a backslash in front; decrypt must return this, not the secret as
    // typed.
    const std::string stored_form = "Rad&nbsp;Key&amp;&#060;1&#062;\\:x\\\\y";
    for (const SecretCase& c : cases) {
        SCOPED_TRACE(c.path);
        // A fresh Device for each path, so the sealed values of earlier paths cannot show up in
        // this one's saved configuration or log.
        Device d;
        EXPECT_EQ(d.run(c.path + " " + secret + "\n"), "");
        // get returns the sealed value, which must not be empty.
        const std::string sealed = d.get(c.key);
        EXPECT_NE(sealed, "");
        EXPECT_EQ(d.decrypt(sealed), stored_form);
        // Neither the saved configuration nor the log may hold the secret, whether as typed or in
        // its escaped form.
        for (const std::string& where : {d.saved(), d.log()}) {
            EXPECT_EQ(where.find("Rad Key"), std::string::npos);
            EXPECT_EQ(where.find("Rad&nbsp;Key"), std::string::npos);
        }

        // 127 characters fit; 128 are refused and leave the stored one.
        EXPECT_EQ(d.run(c.path + " " + std::string(127, 's') + "\n"), "");
        // Kept so that the refused 128-character run can be shown to leave the stored value
        // untouched.
        const std::string longest = d.get(c.key);
        EXPECT_EQ(d.decrypt(longest), std::string(127, 's'));
        EXPECT_EQ(d.run(c.path + " " + std::string(128, 's') + "\n"), c.too_long);
        EXPECT_EQ(d.get(c.key), longest);
    }
}

TEST(Radius, ClientModeRefusesEveryRadiusCommandBeforeAnythingElse)
{
    // A single Device for every command: the commands are all refused, so none of them changes the
    // state the next one meets.
    Device d;
    d.put(kClientMode);
    // Commands with a value, bare, with '?' and with an invalid value must all print only the
    // client-mode text, so this gate runs before the usage and the value checks.
    expect_all_refused(d,
                       {
                           "config radius authentication-server-primary 10.0.0.1",
                           "config radius authentication-server-primary-port 1812",
                           "config radius authentication-server-primary-sharedsecret abc",
                           "config radius authentication-server-secondary 10.0.0.2",
                           "config radius authentication-server-secondary-port",
                           "config radius authentication-server-secondary-sharedsecret ?",
                           "config radius accounting-server-primary",
                           "config radius accounting-server-primary-port 0",
                           "config radius accounting-server-primary-sharedsecret abc",
                           "config radius accounting-server-secondary 10.0.0.4",
                           "config radius accounting-server-secondary-port 1813",
                           "config radius accounting-server-secondary-sharedsecret abc",
                           "config radius reauthentication-time 60",
                           "config radius update-global-key enable",
                           "config radius update-global-key-interval",
                       },
                       kClientRefusal);
}

TEST(RemoteSnmpRadius, MissingArgumentOrQuestionMarkPrintsTheUsage)
{
    // SNMP off: the usage comes before its gate.
    expect_usages({
        {"config remote ssh", "Usage:config remote ssh [enable|disable]"},
        {"config remote telnet", "Usage:config remote telnet [enable|disable]"},
        {"config snmp snmp-status", "Usage:config snmp snmp-status [enable|disable]"},
        {"config snmp trap-server", "Usage:config snmp trapserver [ipaddress]"},
        {"config snmp trap-port", "Usage:config snmp trap-port [1-65535]"},
        {"config snmp trap-community", "Usage:config snmp trap-community [community name]"},
        {"config snmp read-community", "Usage:config snmp read-community [community name]"},
        {"config snmp write-community", "Usage:config snmp write-community [community name]"},
        {"config radius authentication-server-primary",
         "Usage:config radius authentication-server-primary [ipaddress]"},
        {"config radius authentication-server-primary-port",
         "config radius authentication-server-primary-port [portno]"},
        {"config radius authentication-server-primary-sharedsecret",
         "config radius authentication-server-primary-sharedsecret [string]"},
        {"config radius authentication-server-secondary",
         "Usage:config radius authentication-server-secondary [ipaddress]"},
        {"config radius authentication-server-secondary-port",
         "Usage:config radius authentication-server-secondary-port [portno]"},
        {"config radius authentication-server-secondary-sharedsecret",
         "Usage:config radius authentication-server-secondary-sharedsecret [string]"},
        {"config radius accounting-server-primary", "Usage:config radius accounting-server-primar [ipaddress] "},
        {"config radius accounting-server-primary-port", "Usage:config radius accounting-server-primary-port [portno]"},
        {"config radius accounting-server-primary-sharedsecret",
         "Usage:config radius accounting-server-primary-sharedsecret [string]"},
        {"config radius accounting-server-secondary", "Usage:config radius accounting-server-secondary [ipaddress]"},
        {"config radius accounting-server-secondary-port",
         "Usage:config radius accounting-server-secondary-port [portno]"},
        {"config radius accounting-server-secondary-sharedsecret",
         "Usage:config radius accounting-server-secondary-sharedsecret [string]"},
        {"config radius reauthentication-time", "Usage:config radius reauthentication-time [seconds]"},
        {"config radius update-global-key", "Usage:config radius update-global-key [enable|disable]"},
        {"config radius update-global-key-interval", "Usage:config radius update-global-key-interval [seconds]"},
    });
}

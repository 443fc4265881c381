// Time, DHCP-server, syslog and HTTP-redirect commands end to end: stored
// values read back from the daemon, the refusals with nothing saved, the
// service and client-mode gates, the daemon's own refusals printed by name,
// and the usage texts.
#include <gtest/gtest.h>

#include "svc_device.h"

using namespace svctest;

namespace {

// Each key constant is a prefix, and a setting's full key is the prefix plus the field name, in
// the same colon-separated form as kWlan.
const std::string kTime = "system:timeSettings:";
const std::string kDhcps = "system:dhcpsSettings:";
const std::string kLog = "system:logSettings:";
const std::string kRedirect = "system:httpRedirectSettings:";
const std::string kBasic = "system:basicSettings:";

// ntp-server rows start from this, because with the default server in use the command refuses at
// the custom_ntp_server gate instead (see "default server in use").
const Settings kCustomNtp = {{kTime + "customNtpServer", "1"}};
// Both the client-off and custom-on values are put, so the custom-server gate would pass and any
// refusal can only come from the ntp-client gate.
const Settings kNtpOff = {{kTime + "ntpClientStatus", "0"}, {kTime + "customNtpServer", "1"}};
// Starting states that open a service gate, so a row can reach the checks that sit behind it.
const Settings kSyslogOn = {{kLog + "syslogStatus", "1"}};
const Settings kRedirectOn = {{kRedirect + "httpRedirectStatus", "1"}};
// With the server on, the daemon checks pool, gateway and mask against each other and the system
// address; DaemonRefusalsArePrintedByName relies on this.
const Settings kServerOn = {{kDhcps + "dhcpServerStatus", "1"}};

// Server names and URLs here are only stored: nothing is contacted. The
// commands refuse loopback, so addresses come from the documentation range
// 192.0.2.0/24, which no host answers.
const std::string kReserved =
    "error: This IP Address is not allowed, since IP address in format x.x.x.0\n and x.x.x.255 belongs to Reserved "
    "IP Address category.\n";

}  // namespace

// Each row runs on a new device: name, settings put first, the line typed, the whole expected
// output, and the settings read back afterwards. Empty output means the command printed nothing.
// Zone indices run from afghanistan at 0 to zimbabwe at 279, so 280 zones, which the listing test
// below also counts. Turning the custom server off also puts ntpAddr back to pool.ntp.org. A
// server name of 119 characters is the longest stored; 120 is refused in RefusalsSaveNothing.
TEST(TimeCommands, MainPathsStoreTheirValues)
{
    run_cases({
        {"zone by name", {}, "config time time-zone india", "", {{kTime + "timeZone", "111"}}},
        {"first zone", {}, "config time time-zone afghanistan", "", {{kTime + "timeZone", "0"}}},
        {"last zone", {}, "config time time-zone zimbabwe", "", {{kTime + "timeZone", "279"}}},
        {"ntp client off", {}, "config time ntp-client disable", "", {{kTime + "ntpClientStatus", "0"}}},
        {"daylight saving", {}, "config time daylightsaving enable", "", {{kTime + "daylightSaving", "1"}}},
        {"custom server on", {}, "config time custom-ntp-server enable", "", {{kTime + "customNtpServer", "1"}}},
        {"custom server off puts the default server back",
         {{kTime + "customNtpServer", "1"}, {kTime + "ntpAddr", "time.example.org"}},
         "config time custom-ntp-server disable",
         "",
         {{kTime + "customNtpServer", "0"}, {kTime + "ntpAddr", "pool.ntp.org"}}},
        {"a name of letters and dots",
         kCustomNtp,
         "config time ntp-server time.example.org",
         "",
         {{kTime + "ntpAddr", "time.example.org"}}},
        {"a dotted address", kCustomNtp, "config time ntp-server 10.1.2.3", "", {{kTime + "ntpAddr", "10.1.2.3"}}},
        {"a scheme and an address",
         kCustomNtp,
         "config time ntp-server http://192.0.2.3/ntp",
         "",
         {{kTime + "ntpAddr", "http://192.0.2.3/ntp"}}},
        {"a label that is all scheme letters is a name",
         kCustomNtp,
         "config time ntp-server ftp.example.com",
         "",
         {{kTime + "ntpAddr", "ftp.example.com"}}},
        {"no client-mode gate",
         kCustomNtp,
         "config time ntp-server " + std::string(119, 'n'),
         "",
         {{kTime + "ntpAddr", std::string(119, 'n')}}},
    });
}

// The last field of every row is empty: the refusal is the whole output and nothing is expected to
// be stored. The order of checks shows in the text: a name with a digit fails the address check
// and then the URL check, so both messages print; a reserved address prints kReserved and then the
// URL refusal.
TEST(TimeCommands, RefusalsSaveNothing)
{
    // The same key and value as kClientMode: apMode 5 puts wlan0 in client mode.
    const Settings client = {{"system:wlanSettings:wlanSettingTable:wlan0:apMode", "5"}};
    run_cases({
        {"zone names are case-sensitive", {}, "config time time-zone India", "enter a valid time-zone\n", {}},
        {"zone in client mode", client, "config time time-zone india", kClientRefusal, {}},
        {"ntp client off: only its gate speaks",
         kNtpOff,
         "config time ntp-server ntp1.example.com",
         "ERROR: enable ntp-client status before configuring ntp-server\n",
         {}},
        {"default server in use",
         {},
         "config time ntp-server time.example.org",
         "ERROR: enable custom_ntp_server status before configuring ntp-server\n",
         {}},
        {"a digit in a name: the address check speaks first",
         kCustomNtp,
         "config time ntp-server ntp1.example.com",
         "enter valid ip address \nERROR: Invalid URL\n",
         {}},
        {"a hyphen in a name", kCustomNtp, "config time ntp-server my-ntp.org", "ERROR: Invalid URL\n", {}},
        {"a reserved address",
         kCustomNtp,
         "config time ntp-server 10.1.2.255",
         kReserved + "ERROR: Invalid URL\n",
         {}},
        {"120 characters",
         kCustomNtp,
         "config time ntp-server " + std::string(120, 'n'),
         "string should be 0 to 119 characters\n",
         {}},
        {"custom server with the client off",
         kNtpOff,
         "config time custom-ntp-server disable",
         "ERROR: enable ntp-client status before configuring custom-ntp-server\n",
         {}},
        {"custom server's gate comes before its usage",
         kNtpOff,
         "config time custom-ntp-server",
         "ERROR: enable ntp-client status before configuring custom-ntp-server\n",
         {}},
        {"custom server word", {}, "config time custom-ntp-server Enable", "enter a valid option\n", {}},
        {"ntp client word", {}, "config time ntp-client on", "enter a valid option\n", {}},
        {"daylight saving word", {}, "config time daylightsaving 1", "enter a valid option\n", {}},
    });
}

// Run with no argument or with "?", the zone command prints its usage and then every zone name,
// one per line. Both forms go to one device.
TEST(TimeCommands, ZoneWithoutArgumentListsEveryZoneAfterTheUsage)
{
    Device d;
    // The listing starts with the first two zones in index order, right after the usage.
    const std::string head = usage("Usage:config time time-zone[name]") + "afghanistan\nalbania\n";
    for (const std::string cmd : {"config time time-zone\n", "config time time-zone ?\n"}) {
        const std::string out = d.run(cmd);
        EXPECT_EQ(out.substr(0, head.size()), head);
        // On failure only the last 40 characters are shown, enough to see how the list ends.
        EXPECT_TRUE(out.ends_with("\nzambia\nzimbabwe\n\n")) << out.substr(out.size() - 40);
        EXPECT_NE(out.find("\nindia\n"), std::string::npos);
        // Newlines after head: 280 zones minus the 2 already in head gives 278, plus 1 for the
        // blank line that ends the output ("zimbabwe\n\n"), 279 in all.
        EXPECT_EQ(std::count(out.begin() + head.size(), out.end(), '\n'), 280 - 2 + 1);
    }
}

TEST(DhcpServer, MainPathsStoreTheirValues)
{
    // The "client on elsewhere" row puts dhcpsVlanId to 2. With that the server may start, while
    // the same client setting without the vlan row is refused in RefusalsSaveNothing.
    run_cases({
        {"pool",
         {},
         "config dhcp ip-address 192.168.0.110 192.168.0.150",
         "",
         {{kDhcps + "dhcpsIpStart", "192.168.0.110"}, {kDhcps + "dhcpsIpEnd", "192.168.0.150"}}},
        {"pool while serving",
         kServerOn,
         "config dhcp ip-address 192.168.0.20 192.168.0.60",
         "",
         {{kDhcps + "dhcpsIpStart", "192.168.0.20"}, {kDhcps + "dhcpsIpEnd", "192.168.0.60"}}},
        {"contiguity is not asked of a mask",
         {},
         "config dhcp subnet-mask 255.0.255.0",
         "",
         {{kDhcps + "dhcpsNetMask", "255.0.255.0"}}},
        {"gateway", {}, "config dhcp gateway 192.168.0.254", "", {{kDhcps + "dhcpsGateway", "192.168.0.254"}}},
        {"both DNS servers",
         {},
         "config dhcp dns-server 10.1.1.1 10.1.1.2",
         "",
         {{kDhcps + "dhcpsPriDns", "10.1.1.1"}, {kDhcps + "dhcpsSndDns", "10.1.1.2"}}},
        {"primary WINS alone",
         {},
         "config dhcp wins-server 10.2.2.2",
         "",
         {{kDhcps + "dhcpsPriWins", "10.2.2.2"}, {kDhcps + "dhcpsSndWins", "0.0.0.0"}}},
        {"one day in seconds", {}, "config dhcp lease-time 1 0 0", "", {{kDhcps + "dhcpsLeaseTime", "86400"}}},
        {"the longest lease", {}, "config dhcp lease-time 99 23 59", "", {{kDhcps + "dhcpsLeaseTime", "8639940"}}},
        {"the shortest lease", {}, "config dhcp lease-time 0 0 2", "", {{kDhcps + "dhcpsLeaseTime", "120"}}},
        {"a part that is no number counts 0",
         {},
         "config dhcp lease-time x 2 0",
         "",
         {{kDhcps + "dhcpsLeaseTime", "7200"}}},
        {"vlan", {}, "config dhcp vlan-id 4094", "", {{kDhcps + "dhcpsVlanId", "4094"}}},
        {"server on", {}, "config dhcp status enable", "", {{kDhcps + "dhcpServerStatus", "1"}}},
        {"client on elsewhere: the server may start",
         {{kBasic + "dhcpClientStatus", "1"}, {kDhcps + "dhcpsVlanId", "2"}},
         "config dhcp status enable",
         "",
         {{kDhcps + "dhcpServerStatus", "1"}}},
        {"server off", kServerOn, "config dhcp status disable", "", {{kDhcps + "dhcpServerStatus", "0"}}},
    });
}

// Outputs are compared exactly, so the trailing spaces in these texts matter. An address with
// three fields prints "enter valid address \n", and a field past 255 prints the same words without
// the space.
TEST(DhcpServer, RefusalsSaveNothing)
{
    // The start must be strictly less than the end, so equal ends are refused as well as reversed
    // ones.
    const std::string range = "error: invalid range, starting IP address should be less than ending IP address.\n";
    const std::string zero = "error: invalid ip address,enter valid ip address\n";
    // The bounds are in minutes: 0 0 1 is 1 minute, below 2. 100 0 0 is 144000, one past 143999,
    // which is 99·1440 + 23·60 + 59, the longest lease stored above. Parts of 14 digits are still
    // refused, so the sum does not wrap into range.
    const std::string lease = "time should be 2 to 143999 minutes \n";
    // One text covers 0, 4095 and a word, so each of those rows proves only a refusal, not which
    // check made it.
    const std::string vlan = "enter a valid value [range: 1-4094]\n";
    // Only the client is turned on; the server's vlan keeps its starting value. Both enable and
    // disable are then refused by name.
    const Settings client_on_same_vlan = {{kBasic + "dhcpClientStatus", "1"}};
    run_cases({
        {"equal ends", {}, "config dhcp ip-address 192.168.0.100 192.168.0.100", range, {}},
        {"ends reversed", {}, "config dhcp ip-address 192.168.0.200 192.168.0.100", range, {}},
        {"one address",
         {},
         "config dhcp ip-address 192.168.0.100",
         "Error: Only one IP address is given, enter both Start IP Address and Ending IP Address\n",
         {}},
        {"start of three fields", {}, "config dhcp ip-address 192.168.0 192.168.0.100", "enter valid address \n", {}},
        {"start of no address", {}, "config dhcp ip-address 0.0.0.0 192.168.0.100", zero, {}},
        {"end of no address", {}, "config dhcp ip-address 192.168.0.100 0.0.0.0", zero, {}},
        {"start field past 255",
         {},
         "config dhcp ip-address 192.168.0.300 192.168.0.100",
         "enter valid address\n",
         {}},
        {"end is no address", {}, "config dhcp ip-address 192.168.0.100 server", "enter valid address \n", {}},
        {"end field past 255", {}, "config dhcp ip-address 192.168.0.100 192.168.0.256", "enter valid address\n", {}},
        {"reserved start", {}, "config dhcp ip-address 192.168.0.0 192.168.0.100", kReserved, {}},
        {"reserved end", {}, "config dhcp ip-address 192.168.0.100 192.168.0.255", kReserved, {}},
        {"one minute", {}, "config dhcp lease-time 0 0 1", lease, {}},
        {"a hundred days", {}, "config dhcp lease-time 100 0 0", lease, {}},
        {"huge parts do not wrap round", {}, "config dhcp lease-time 0 0 99999999999999", lease, {}},
        {"all three parts are needed",
         {},
         "config dhcp lease-time 1 0",
         usage("Usage:config dhcp lease-time [days hours minutes]"),
         {}},
        {"no netmask", {}, "config dhcp subnet-mask 0.0.0.0", "error: invalid netmask\n", {}},
        {"all-ones netmask", {}, "config dhcp subnet-mask 255.255.255.255", "error: invalid netmask\n", {}},
        {"mask of three fields", {}, "config dhcp subnet-mask 255.255.0", "enter valid address \n", {}},
        {"mask field past 255", {}, "config dhcp subnet-mask 255.256.0.0", "enter a valid mask\n", {}},
        {"no gateway", {}, "config dhcp gateway 0.0.0.0", "error: invalid ip address,enter valid Ip address\n", {}},
        {"gateway of three fields", {}, "config dhcp gateway 192.168.0", "enter valid address \n", {}},
        {"gateway field past 255", {}, "config dhcp gateway 192.168.0.256", "enter a valid address\n", {}},
        {"multicast gateway", {}, "config dhcp gateway 239.1.1.1", "error: Multicast Address not allowed \n", {}},
        {"DNS field past 255", {}, "config dhcp dns-server 10.1.1.256", "enter valid address\n", {}},
        {"WINS of three fields", {}, "config dhcp wins-server 10.1.1", "enter valid address \n", {}},
        {"vlan past the last", {}, "config dhcp vlan-id 4095", vlan, {}},
        {"vlan 0", {}, "config dhcp vlan-id 0", vlan, {}},
        {"vlan not a number", {}, "config dhcp vlan-id v1", vlan, {}},
        {"client on the server's vlan",
         client_on_same_vlan,
         "config dhcp status enable",
         "error: DHCP_CLIENT_ENABLED\n",
         {}},
        {"also for disable", client_on_same_vlan, "config dhcp status disable", "error: DHCP_CLIENT_ENABLED\n", {}},
        {"status word", {}, "config dhcp status on", "enter a valid value\n", {}},
    });
}

TEST(DhcpServer, SecondaryServerRefusedAfterThePrimaryIsWritten)
{
    run_cases({
        {"DNS",
         {},
         "config dhcp dns-server 10.1.1.1 10.1.1.300",
         "enter valid address\n",
         {{kDhcps + "dhcpsPriDns", "10.1.1.1"}, {kDhcps + "dhcpsSndDns", "0.0.0.0"}}},
        {"WINS",
         {},
         "config dhcp wins-server 10.2.2.2 10.2.2.255",
         kReserved,
         {{kDhcps + "dhcpsPriWins", "10.2.2.2"}, {kDhcps + "dhcpsSndWins", "0.0.0.0"}}},
    });
}

TEST(DhcpServer, DaemonRefusalsArePrintedByName)
{
    run_cases({
        {"the system address in the pool",
         kServerOn,
         "config dhcp ip-address 192.168.0.200 192.168.0.240",
         "error: SYSTEM_IP_BELONGS_TO_DHCP_IP_POOL \n",
         {}},
        {"a pool outside the subnet",
         kServerOn,
         "config dhcp ip-address 10.0.0.10 10.0.0.20",
         "error: INVALID_DHCP_START_IP \n",
         {}},
        {"a gateway inside the pool",
         kServerOn,
         "config dhcp gateway 192.168.0.150",
         "error: INVALID_DHCP_GW \n",
         {}},
        {"a mask that splits the pool",
         kServerOn,
         "config dhcp subnet-mask 255.255.255.192",
         "error: SUBNET_MISMATCH \n",
         {}},
        {"starting the server with a pool over the system address",
         {{kDhcps + "dhcpsIpEnd", "192.168.0.240"}},
         "config dhcp status enable",
         "error: SYSTEM_IP_BELONGS_TO_DHCP_IP_POOL \n",
         {{kDhcps + "dhcpServerStatus", "0"}}},
    });
}

TEST(DhcpServer, VlanAndSyslogPortPrintTheErrorTextWholeWhenTheStoreFails)
{
    // Syslog is turned on so that the port command gets past its gate before the store is needed;
    // stopping the daemon then makes every store access fail.
    Device d;
    d.put(kSyslogOn);
    d.stop_daemon();
    // The syslog gate's read fails first and is named; the write then fails
    // with the transport's own text.
    const std::string refused =
        " err Couldn't connect to " + d.root().path() + "/tmp/confd_set:  No such file or directory\n \n";
    // Both commands go in one run, so the expected text is their outputs in the order typed. The
    // transport text holds the device root's own path, so it is built from d.root() for each run.
    EXPECT_EQ(d.run("config dhcp vlan-id 5\nconfig log syslog-server-port 5140\n"),
              refused + "error: YOU_SHOULD_NOT_SEE_THIS_ERROR_CODE \n" + refused);
}

// The port is stored exactly as typed, so the leading zero in 05140 is kept. A redirect URL may
// carry a scheme, an address and a port.
TEST(SyslogAndRedirect, MainPathsStoreTheirValues)
{
    run_cases({
        {"syslog on", {}, "config log syslog-status enable", "", {{kLog + "syslogStatus", "1"}}},
        {"syslog server",
         kSyslogOn,
         "config log syslog-server-ip 10.0.0.9",
         "",
         {{kLog + "syslogSrvIp", "10.0.0.9"}}},
        {"syslog port as typed",
         kSyslogOn,
         "config log syslog-server-port 05140",
         "",
         {{kLog + "syslogSrvPort", "05140"}}},
        {"redirect on", {}, "config http-redirect enable", "", {{kRedirect + "httpRedirectStatus", "1"}}},
        {"redirect address",
         kRedirectOn,
         "config http-redirect-url https://portal.example.com/login",
         "",
         {{kRedirect + "httpRedirectURL", "https://portal.example.com/login"}}},
        {"redirect to an address",
         kRedirectOn,
         "config http-redirect-url http://192.0.2.5:8080/",
         "",
         {{kRedirect + "httpRedirectURL", "http://192.0.2.5:8080/"}}},
    });
}

TEST(SyslogAndRedirect, RefusalsSaveNothing)
{
    run_cases({
        {"syslog word", {}, "config log syslog-status yes", "enter a valid value\n", {}},
        {"syslog off",
         {},
         "config log syslog-server-ip 10.0.0.9",
         "error: enable syslog before configuring syslog-server-ip\n",
         {}},
        {"syslog off",
         {},
         "config log syslog-server-port 514",
         "error: enable syslog before configuring syslog-server-port\n",
         {}},
        {"server of three fields", kSyslogOn, "config log syslog-server-ip 10.0.0", "enter valid address \n", {}},
        {"server field past 255", kSyslogOn, "config log syslog-server-ip 10.0.0.256", "enter a valid address\n", {}},
        {"loopback server",
         kSyslogOn,
         "config log syslog-server-ip 127.0.0.1",
         "error: Loopback Address not allowed \n",
         {}},
        {"port past the last",
         kSyslogOn,
         "config log syslog-server-port 65536",
         "enter a valid value [range: 1-65535]\n",
         {}},
        {"port 0", kSyslogOn, "config log syslog-server-port 0", "enter a valid value [range: 1-65535]\n", {}},
        {"redirect word", {}, "config http-redirect Enable", "enter a valid option\n", {}},
        {"redirect off",
         {},
         "config http-redirect-url http://portal.example.com",
         "error: enable http-redirect status before configuring http-redirect-url\n",
         {}},
        {"120 characters",
         kRedirectOn,
         "config http-redirect-url " + std::string(120, 'u'),
         "string should be 0 to 119 characters\n",
         {}},
        {"an underscore in a name",
         kRedirectOn,
         "config http-redirect-url my_portal.com",
         "ERROR: Invalid URL\n",
         {}},
        {"a scheme and a reserved address",
         kRedirectOn,
         "config http-redirect-url http://192.0.2.0/",
         kReserved + "ERROR: Invalid URL\n",
         {}},
    });
}

// One device in client mode runs every command in one run. The bare, "?" and full-argument forms
// mixed in the list show that the client-mode gate speaks before both usage and value checks.
TEST(TimeDhcpSyslogRedirect, ClientModeRefusesTheGatedCommandsOnly)
{
    Device d;
    d.put(kClientMode);
    expect_all_refused(d,
                       {
                           "config time time-zone",
                           "config dhcp ip-address 192.168.0.110 192.168.0.150",
                           "config dhcp subnet-mask 255.255.255.0",
                           "config dhcp gateway",
                           "config dhcp dns-server 10.1.1.1",
                           "config dhcp wins-server 10.1.1.1",
                           "config dhcp lease-time 1 0 0",
                           "config dhcp vlan-id 2",
                           "config dhcp status enable",
                           "config log syslog-status enable",
                           "config log syslog-server-ip 10.0.0.9",
                           "config log syslog-server-port ?",
                           "config http-redirect-url http://portal.example.com",
                           "config http-redirect enable",
                       },
                       kClientRefusal);
    // The NTP client and daylight saving have no such gate.
    EXPECT_EQ(d.run("config time ntp-client disable\nconfig time daylightsaving enable\n"), "");
    // Reading back confirms that the ungated commands stored their values, not just that they
    // printed nothing.
    EXPECT_EQ(d.get(kTime + "ntpClientStatus"), "0");
    EXPECT_EQ(d.get(kTime + "daylightSaving"), "1");
}

// expect_usages uses a new device, so these gates start off; a usage printed for those commands
// shows that the usage check comes before the gate.
TEST(TimeDhcpSyslogRedirect, MissingArgumentOrQuestionMarkPrintsTheUsage)
{
    // The service gates off (syslog, redirect, custom NTP server): the usage
    // comes before them.
    expect_usages({
        {"config time ntp-server", "Usage:config time ntpserver[ntp url]"},
        {"config time ntp-client", "Usage:config time ntp-client[enable|disable]"},
        {"config time custom-ntp-server", "Usage:config time custom-ntp-server[enable|disable]"},
        {"config time daylightsaving", "Usage:config time daylightsaving[enable|disable]"},
        {"config dhcp ip-address", "Usage:config dhcp ip-address [startip endip]"},
        {"config dhcp subnet-mask", "Usage:config dhcp subnet-mask [mask]"},
        {"config dhcp gateway", "Usage:config dhcp gateway [ipaddress]"},
        {"config dhcp dns-server", "Usage:config dhcp dns-server [primaryaddr secondaryaddr]"},
        {"config dhcp wins-server", "Usage:config dhcp wins-server [primaryaddr secondaryaddr]"},
        {"config dhcp lease-time", "Usage:config dhcp lease-time [days hours minutes]"},
        {"config dhcp vlan-id", "Usage:config dhcp vlan-id [1-4094]"},
        {"config dhcp status", "Usage:config dhcp status [enable | disable]"},
        {"config log syslog-status", "Usage:config log syslog-status [enable|disable]"},
        {"config log syslog-server-ip", "Usage:config log syslog-server-ip [ipaddress]"},
        {"config log syslog-server-port", "Usage:config log syslog-server-port [portnumber]"},
        {"config http-redirect-url", "Usage:config http-redirect-url [URL]"},
        {"config http-redirect", "Usage:config http-redirect [enable|disable]"},
    });
}

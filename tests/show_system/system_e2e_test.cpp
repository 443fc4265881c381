// The system and service displays end to end: "show system", "show time",
// "show log" and "show configuration" through the real shell and daemon on a
// fresh device, as the factory made it and after a few settings, with their
// file and command forms and in client mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device.h"
#include "show/displays.h"

using sstest::Device;

namespace {

const std::string kBasic = "system:basicSettings:";

// The summary of a factory device; the date line masked.
const std::string kFactorySummary = "\nap information\n"
                                    "\tapname Lumbrix\n"
                                    "\tProductId LX2400\n"
                                    "\tserialNo LX0012345678\n"
                                    "\tmacaddress 02:4C:58:12:34:56\n"
                                    "\tfirmware-version V1.4.2\n"
                                    "\tcountry/region unitedstates\n"
                                    "\thttp-redirect-status disable\n"
                                    "\thttp-redirect-url http://www.example.com\n"
                                    "\tspanning-tree disable\n"
                                    "\t \n";
const std::string kWlanMacLine = "\tWireless interface macaddress for 2.4GHz band\t 02:4C:58:12:34:57\n";
const std::string kFactoryTime = "\ttime-zone usa-pacific\n"
                                 "\tntp-server pool.ntp.org\n"
                                 "\tntp-client enabled\n"
                                 "\tcustom-ntp-server disabled\n"
                                 "\t \n"
                                 "\t \n"
                                 "\t<date>\n";
const std::string kFactoryRemote = "\nremote \n\tssh enable\n\ttelnet disable\n";
const std::string kFactorySyslog =
    "\nsyslog information\n\tserver-ip \t0.0.0.0\n\tserver-port \t514\n\tsyslog-status \tdisable\n";
const std::string kFactoryIp = "\nip \n"
                               "\taddress 192.168.0.230\n"
                               "\tnetmask 255.255.255.0\n"
                               "\tdefault-gateway 192.168.0.1\n"
                               "\tdns-server-primary 192.168.0.1\n"
                               "\tdns-server-secondary 0.0.0.0\n"
                               "\tdhcp-client disable\n"
                               "\tnetwork-integrity-check disable\n";
// Channel automatic: the least crowded of 1, 6 and 11 among the simulated
// neighbours.
const std::string kFactoryWireless = "\ncurrent wireless settings for 802.11ng\n"
                                     "\taccess-point-mode  access point(ap)\n"
                                     "\tcurrent-channel/frequency  11/2462MHz\n"
                                     "\trogue-ap-detection  disable\n"
                                     "\trogue-ap-detection-policy  mild\n";

// What goes to the output stream, and what only ever to the terminal.
const std::string kFactoryToStream = kFactorySummary + kFactoryTime + kFactoryRemote + kFactoryIp + kFactoryWireless;
const std::string kFactorySystem =
    kFactorySummary + kWlanMacLine + kFactoryTime + kFactoryRemote + kFactorySyslog + kFactoryIp + kFactoryWireless;

const std::string kFactoryRadius = "\nradius \n"
                                   "\tauthentication-server primary\t 0.0.0.0 1812 \n"
                                   "\tauthentication-server secondary\t 0.0.0.0 1812 \n"
                                   "\taccounting-server primary\t 0.0.0.0 1813 \n"
                                   "\taccounting-server secondary\t 0.0.0.0 1813 \n"
                                   "\tReauthentication Time(Seconds)   3600\n"
                                   "\tGlobal Key Update Period(Seconds) 3600\n"
                                   "\tUpdate Condition   1\n";

// The VLAN rows are found through the key-to-word table; before that table
// is built they stay empty.
bool words_known()
{
    return commands::display_word(kBasic + "managementVlanID").has_value();
}

std::string vlan_section(const std::string& management, const std::string& status, const std::string& untagged)
{
    const bool w = words_known();
    return "\nvlan \n\tmanagement-vlan " + (w ? management : "") + "\n\tuntagged-vlan-status " + (w ? status : "") +
           "\n\tuntagged-vlan " + (w ? untagged : "") + "\n";
}

std::string dhcp_section(const std::string& lease, const std::string& status)
{
    return "\ndhcp-server \n\n"
           "\tip-address 192.168.0.100 192.168.0.200 \n"
           "\tsubnet-mask 255.255.255.0 \n"
           "\tgateway 192.168.0.1 \n"
           "\tdns-server-primary 192.168.0.1 0.0.0.0 \n"
           "\twins-server-primary 0.0.0.0 0.0.0.0 \n"
           "\tlease-time " +
           lease + " \n\tstatus " + status + " \n\tvlan-id 1 \n";
}
const std::string kFactoryDhcp = dhcp_section("1 0 0", "disable");

// Status, trap server, the three communities, trap port.
std::string snmp_section(const std::vector<std::string>& v)
{
    const char* labels[] = {"status",         "trap-server-ip",       "trap-server-community",
                            "read-community", "read-write-community", "trap-port"};
    std::string s = "\nsnmp\n";
    for (std::size_t i = 0; i < v.size(); ++i)
        s += std::string("\t") + labels[i] + " " + v[i] + "\n";
    return s;
}
const std::string kFactorySnmp = snmp_section({"disable", "0.0.0.0", "public", "public", "private", "162"});

// "show configuration": system and RADIUS, the wireless listing (another
// display's, not compared here), then VLAN, DHCP server and SNMP.
void expect_listing(const std::string& out, const std::string& head, const std::string& tail)
{
    ASSERT_GE(out.size(), head.size() + tail.size()) << out;
    EXPECT_EQ(out.substr(0, head.size()), head);
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

TEST(ShowSystem, FactoryDevice)
{
    Device d;
    EXPECT_EQ(sstest::mask_date(d.one("show system")), kFactorySystem);
    EXPECT_EQ(sstest::mask_date(d.one("show time")), kFactoryTime);
}

TEST(ShowSystem, AfterSettings)
{
    Device d;
    d.put({{kBasic + "apName", "Attic"},
           {kBasic + "sysCountryRegion", "392"},
           {kBasic + "spanTreeStatus", "1"},
           {kBasic + "ipAddr", "192.168.0.77"},
           {kBasic + "networkIntegralityCheck", "1"},
           {"system:httpRedirectSettings:httpRedirectStatus", "1"},
           // Stored escaped: the display drops the backslashes.
           {"system:httpRedirectSettings:httpRedirectURL", "http\\://portal.example.net\\:8080/a"},
           {"system:timeSettings:timeZone", "121"},
           {"system:timeSettings:ntpAddr", "time.example.org"},
           {"system:timeSettings:customNtpServer", "1"},
           {"system:remoteSettings:sshStatus", "0"},
           {"system:remoteSettings:telnetStatus", "1"},
           {"system:logSettings:syslogStatus", "1"},
           {"system:logSettings:syslogSrvIp", "192.168.0.9"},
           {"system:logSettings:syslogSrvPort", "1514"},
           {sstest::kW + "operateMode", "1"},
           {sstest::kW + "apMode", "3"},
           {sstest::kW + "channel", "6"},
           {sstest::kW + "rogueApDetection", "1"},
           {sstest::kW + "rogueApDetectionPolicy", "5"}});
    const std::string expected =
        "\nap information\n"
        "\tapname Attic\n"
        "\tProductId LX2400\n"
        "\tserialNo LX0012345678\n"
        "\tmacaddress 02:4C:58:12:34:56\n"
        "\tfirmware-version V1.4.2\n"
        "\tcountry/region japan\n"
        "\thttp-redirect-status enable\n"
        "\thttp-redirect-url http://portal.example.net:8080/a\n"
        "\tspanning-tree enable\n"
        "\t \n" +
        kWlanMacLine +
        "\ttime-zone japan\n"
        "\tntp-server time.example.org\n"
        "\tntp-client enabled\n"
        "\tcustom-ntp-server enabled\n"
        "\t \n"
        "\t \n"
        "\t<date>\n"
        "\nremote \n\tssh disable\n\ttelnet enable\n"
        "\nsyslog information\n\tserver-ip \t192.168.0.9\n\tserver-port \t1514\n\tsyslog-status \tenable\n"
        "\nip \n"
        "\taddress 192.168.0.77\n"
        "\tnetmask 255.255.255.0\n"
        "\tdefault-gateway 192.168.0.1\n"
        "\tdns-server-primary 192.168.0.1\n"
        "\tdns-server-secondary 0.0.0.0\n"
        "\tdhcp-client disable\n"
        "\tnetwork-integrity-check enable\n"
        "\ncurrent wireless settings for 802.11bg\n"
        "\taccess-point-mode  point to multi point with wireless client association(p2mp-ap)\n"
        "\tcurrent-channel/frequency  6/2437MHz\n"
        "\trogue-ap-detection  enable\n"
        "\trogue-ap-detection-policy  modrate\n";
    EXPECT_EQ(sstest::mask_date(d.one("show system")), expected);
}

// The radio off: no current wireless settings.
TEST(ShowSystem, RadioOffEndsWithTheIpSection)
{
    Device d;
    d.put({{sstest::kW + "radioStatus", "0"}});
    const std::string out = sstest::mask_date(d.one("show system"));
    const std::string tail = kFactorySyslog + kFactoryIp;
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

TEST(ShowSystem, FileAndCommandForms)
{
    Device d;
    const std::string file = "/tmp/system.txt";  // a device path: under the root
    // Only the syslog section and the radio's address reach the terminal.
    EXPECT_EQ(d.one("show system > " + file), kWlanMacLine + kFactorySyslog);
    EXPECT_EQ(sstest::mask_date(d.root().read("tmp/system.txt")), kFactoryToStream);
    // The command runs on the closed, complete file.
    EXPECT_EQ(sstest::mask_date(d.one("show system > " + file + " | cat")),
              kWlanMacLine + kFactorySyslog + kFactoryToStream);
    // A file that cannot be opened: the terminal gets the summary.
    EXPECT_EQ(sstest::mask_date(d.one("show system > /no/such/dir/x")),
              "unable to open file\n" + kFactorySystem);
}

TEST(ShowConfiguration, FactoryDevice)
{
    Device d;
    const std::string tail = vlan_section("1", "enable", "1") + kFactoryDhcp + kFactorySnmp;
    const std::string plain = sstest::mask_date(d.one("show configuration"));
    expect_listing(plain, kFactorySystem + kFactoryRadius, tail);
    // Without a file the command part is ignored.
    EXPECT_EQ(sstest::mask_date(d.one("show configuration | cat")), plain);
}

TEST(ShowConfiguration, FileAndCommandForms)
{
    Device d;
    const std::string file = "/tmp/cfg";  // a device path: under the root
    const std::string tail = vlan_section("1", "enable", "1") + kFactoryDhcp + kFactorySnmp;
    EXPECT_EQ(d.one("show configuration > " + file), kWlanMacLine + kFactorySyslog);
    const std::string listing = sstest::mask_date(d.root().read("tmp/cfg"));
    expect_listing(listing, kFactoryToStream + kFactoryRadius, tail);
    EXPECT_EQ(sstest::mask_date(d.one("show configuration > " + file + " | cat")),
              kWlanMacLine + kFactorySyslog + listing);
}

TEST(ShowConfiguration, AfterSettings)
{
    Device d;
    const std::string auth = "system:info802dot1x:authinfo:";
    const std::string acct = "system:info802dot1x:accntinfo:";
    d.put({{auth + "priRadIpAddr", "10.1.1.5"},
           {auth + "priRadPort", "1645"},
           {auth + "priRadSharedSecret", d.seal("secret12")},
           // "a b&c" as stored: entity form, escaped, sealed.
           {acct + "sndAcntSharedSecret", d.seal("a&nbsp;b&amp;c")},
           {"system:info802dot1x:authSetting:reauthTime", "1200"},
           {"system:info802dot1x:authSetting:wpaGroupKeyUpdateCondition", "0"},
           {kBasic + "managementVlanID", "10"},
           {kBasic + "untaggedVlanStatus", "0"},
           {kBasic + "untaggedVlanID", "20"},
           {"system:dhcpsSettings:dhcpsLeaseTime", "90000"},
           {"system:dhcpsSettings:dhcpServerStatus", "1"},
           {"system:remoteSettings:snmpStatus", "1"},
           {"system:remoteSettings:trapServerIP", "192.168.0.50"},
           {"system:remoteSettings:trapServerCommunity", d.seal("ops")},
           {"system:remoteSettings:readOnlyCommunity", d.seal("ro1")},
           {"system:remoteSettings:readWriteCommunity", d.seal("rw1")},
           {"system:remoteSettings:trapPort", "1162"}});
    const std::string radius = "\nradius \n"
                               "\tauthentication-server primary\t 10.1.1.5 1645 ********\n"
                               "\tauthentication-server secondary\t 0.0.0.0 1812 \n"
                               "\taccounting-server primary\t 0.0.0.0 1813 \n"
                               "\taccounting-server secondary\t 0.0.0.0 1813 *****\n"
                               "\tReauthentication Time(Seconds)   1200\n"
                               "\tUpdate Condition   0\n";
    const std::string dhcp = dhcp_section("1 1 0", "enable");
    const std::string snmp = snmp_section({"enable", "192.168.0.50", "ops", "ro1", "rw1", "1162"});
    const std::string out = sstest::mask_date(d.one("show configuration"));
    expect_listing(out, kFactorySystem + radius, vlan_section("10", "disable", "20") + dhcp + snmp);
    // The secrets themselves appear nowhere.
    EXPECT_EQ(out.find("secret12"), std::string::npos);
}

// The listing opens every secret in one run of the tool: a community that
// does not open leaves only its own row empty, and a community sealed alike
// with a masked secret shows in its row while the secret stays masked.
TEST(ShowConfiguration, CommunitiesOpenedWithTheMaskedSecrets)
{
    Device d;
    d.put({{"system:info802dot1x:authinfo:priRadSharedSecret", d.seal("ops")},
           {"system:remoteSettings:snmpStatus", "1"},
           {"system:remoteSettings:trapServerCommunity", d.seal("ops")},
           {"system:remoteSettings:readOnlyCommunity", "not-sealed"},
           {"system:remoteSettings:readWriteCommunity", d.seal("rw1")}});
    const std::string out = sstest::mask_date(d.one("show configuration"));
    const std::string radius = "\tauthentication-server primary\t 0.0.0.0 1812 ***\n";
    EXPECT_NE(out.find(radius), std::string::npos) << out;
    const std::string snmp = snmp_section({"enable", "0.0.0.0", "ops", "", "rw1", "162"});
    ASSERT_GE(out.size(), snmp.size());
    EXPECT_EQ(out.substr(out.size() - snmp.size()), snmp);
}

TEST(ShowLog, TerminalAndFile)
{
    Device d;
    // The log as it stands once the shell has run (the daemon's start is in it).
    const std::string out = d.one("show log");
    const std::string log = d.root().read("var/log/messages");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(out, log);
    EXPECT_EQ(d.one("show log > /tmp/log.txt"), "");
    EXPECT_EQ(d.root().read("tmp/log.txt"), log);
}

// Client mode: the summary stays whole; the service sections and the log
// show nothing.
TEST(ClientMode, ServiceSectionsAndLogAreSilent)
{
    Device d;
    d.put({{sstest::kW + "apMode", "5"}});
    std::string client_system = kFactorySystem;
    const std::string ap = "access point(ap)";
    client_system.replace(client_system.find(ap), ap.size(), "client(station)");
    EXPECT_EQ(sstest::mask_date(d.one("show system")), client_system);
    EXPECT_EQ(d.one("show log"), "");
    const std::string out = sstest::mask_date(d.one("show configuration"));
    EXPECT_EQ(out.substr(0, client_system.size()), client_system);
    for (const char* section : {"\nradius \n", "\nvlan \n", "\ndhcp-server \n", "\nsnmp\n"})
        EXPECT_EQ(out.find(section), std::string::npos) << section;
}

}  // namespace

namespace {

// No daemon: each display prints the store's failure in its own form (a
// transport failure has no error number: the name of number 0) and stops,
// or leaves its values empty.
TEST(DaemonAbsent, EachDisplayReportsInItsOwnForm)
{
    const std::string name = "YOU_SHOULD_NOT_SEE_THIS_ERROR_CODE";
    struct Case {
        const char* line;
        std::string out;
    };
    const Case cases[] = {
        {"show system", "error: " + name + " \n"},
        {"show time", "error: " + name + " \n"},
        {"show interface wlan 2.4GHz knownaplist", "error " + name + "\n"},
        {"show interface wlan 2.4GHz unknownaplist", "error " + name + "\n"},
        {"show interface wlan 2.4GHz trusted-stationlist", "error " + name + "\n"},
        {"show interface wlan 2.4GHz stationlist", "error " + name + "\n"},
        {"show interface eth statistics",
         "Rxpkt         Txpkt         Rxbytes       Txbytes       \n" + std::string(56, ' ') + "\n"},
    };
    Device d;
    d.daemon().stop();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(d.one(c.line), c.out);
    }
}

}  // namespace

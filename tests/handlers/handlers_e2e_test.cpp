// The radio, identity and IP commands end to end: the real shell against the
// real daemon in a temporary device root. Each case sets up state through the
// store (what a device would have saved), types lines into the shell, and
// checks what was printed and what the daemon then holds.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "device.h"
#include "pty.h"

namespace {

// These are key prefixes for the first radio's settings row and for the basic settings. A full
// store key is the prefix followed by the field name.
const std::string kW = "system:wlanSettings:wlanSettingTable:wlan0:";
const std::string kB = "system:basicSettings:";

using lxtest::Settings;
using lxtest::usage;

// The shared device, sold for a region: the country commands follow it.
class Device : public lxtest::Device {
public:
    // EU is the default region. The country commands list and accept countries by this region.
    explicit Device(const std::string& region = "EU") : lxtest::Device(lxtest::with_region(region)) {}
};

// What the device's reboot utility prints.
const std::string kRebooting = "The system is going down for reboot NOW!\n";

bool contains(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

// Counts matches that may overlap, because each search starts one past the previous match and not
// past its end.
int count_of(const std::string& hay, const std::string& needle)
{
    int n = 0;
    for (std::size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1))
        ++n;
    return n;
}

// Each row on a device of its own; its whole output and what it leaves held.
void run_store_cases(const std::vector<lxtest::CaseRow<>>& rows)
{
    // Each row gives a name, settings put into the store first, the typed line, the whole expected
    // output, and the settings expected afterwards. Every row runs on a fresh Device.
    lxtest::run_case_rows<Device>(rows);
}

}  // namespace

TEST(RadioCommands, MainPathsStoreTheirValues)
{
    // These are the per-queue WMM tables for the access point and its stations. A row key adds a
    // queue number and a field name.
    const std::string wmm = "system:wmmSettings:wmmApEdcaSettingTable:wlan0:";
    const std::string sta = "system:wmmSettings:wmmStaEdcaSettingTable:wlan0:";
    // Choosing 11b changes more than the mode. A data rate the mode lacks (108) falls back to 0,
    // the width goes to code 0, and the burst and TXOP limits of queues 3 and 4 take 11b values.
    // 11bg sets its own limits (3008, 1504). Japan's channel 14 is not in the 11bg list, so that
    // mode change moves the channel to auto and prints a notice. Typed words become codes: auto is
    // 0, 40 is 1, dynamic is 2, 5.5Mbps is 11, 54Mbps is 108, best is 99, external is 1, and
    // p2mp-ap is 3.
    run_store_cases({
        {"channel from the list", {}, "config interface wlan 2.4GHz channel 6", "", {{kW + "channel", "6"}}},
        {"auto is channel 0", {{kW + "channel", "6"}}, "config interface wlan 2.4GHz channel auto", "",
         {{kW + "channel", "0"}}},
        {"radio off", {}, "config interface wlan 2.4GHz radio disable", "", {{kW + "radioStatus", "0"}}},
        {"radio on again", {{kW + "radioStatus", "0"}}, "config interface wlan 2.4GHz radio enable", "",
         {{kW + "radioStatus", "1"}}},
        {"11b drops a rate it lacks, with width and WMM limits",
         {{kW + "operateMode", "1"}, {kW + "dataRate", "108"}},
         "config interface wlan 2.4GHz mode 11b",
         "",
         {{kW + "operateMode", "0"},
          {kW + "dataRate", "0"},
          {kW + "channelWidth", "0"},
          {wmm + "3:wmmApEdcaMaxBurst", "6016"},
          {wmm + "4:wmmApEdcaMaxBurst", "3264"},
          {sta + "3:wmmStaEdcaTxopLimit", "6016"},
          {sta + "4:wmmStaEdcaTxopLimit", "3264"}}},
        {"11b keeps an 11b rate", {{kW + "operateMode", "1"}, {kW + "dataRate", "11"}},
         "config interface wlan 2.4GHz mode 11b", "", {{kW + "dataRate", "11"}}},
        {"11bg from 11ng keeps a listed channel",
         {{kW + "channel", "6"}, {kW + "channelWidth", "1"}},
         "config interface wlan 2.4GHz mode 11bg",
         "",
         {{kW + "operateMode", "1"}, {kW + "channel", "6"}, {kW + "channelWidth", "0"},
          {wmm + "3:wmmApEdcaMaxBurst", "3008"}, {sta + "4:wmmStaEdcaTxopLimit", "1504"}}},
        {"channel 14 is 11b only: 11bg moves to auto",
         {{kB + "sysCountryRegion", "392"}, {kW + "operateMode", "0"}, {kW + "channel", "14"}},
         "config interface wlan 2.4GHz mode 11bg",
         "channel changes to auto\n",
         {{kW + "operateMode", "1"}, {kW + "channel", "0"}}},
        {"40 MHz in 11ng", {}, "config interface wlan 2.4GHz channelwidth 40", "", {{kW + "channelWidth", "1"}}},
        {"dynamic width", {}, "config interface wlan 2.4GHz channelwidth dynamic", "",
         {{kW + "channelWidth", "2"}}},
        {"legacy rate in 11bg", {{kW + "operateMode", "1"}}, "config interface wlan 2.4GHz rate 5.5Mbps", "",
         {{kW + "dataRate", "11"}}},
        {"54 Mbps in 11bg", {{kW + "operateMode", "1"}}, "config interface wlan 2.4GHz rate 54Mbps", "",
         {{kW + "dataRate", "108"}}},
        {"mcs index", {}, "config interface wlan 2.4GHz mcsrate 7", "", {{kW + "mcsRate", "7"}}},
        {"mcs best", {{kW + "mcsRate", "3"}}, "config interface wlan 2.4GHz mcsrate best", "",
         {{kW + "mcsRate", "99"}}},
        {"mcs 99 is best", {{kW + "mcsRate", "3"}}, "config interface wlan 2.4GHz mcsrate 99", "",
         {{kW + "mcsRate", "99"}}},
        {"802.11d", {}, "config interface wlan 2.4GHz 11dSupport enable", "", {{kW + "11dSupport", "1"}}},
        {"antenna", {}, "config interface wlan 2.4GHz antenna external", "", {{kW + "antenna", "1"}}},
        {"bridge mode on a fixed channel asks nothing", {{kW + "channel", "6"}},
         "config interface wlan 2.4GHz operation-mode p2mp-ap", "", {{kW + "apMode", "3"}}},
    });
}

TEST(RadioCommands, RefusalsLeaveTheStoreAlone)
{
    // The expected settings are a fresh device's values: channel 0, mode 2, radio on, width 0, mcs
    // 99, data rate 0, antenna 0, ap mode 0. Channel refusals differ by cause. A number missing
    // from the country list, including 06, gets "enter valid value". A number above the 2.4 GHz
    // range gets "Enter a valid value". A far-off number or a word gets "enter a valid value".
    run_store_cases({
        {"not in the country's list", {}, "config interface wlan 2.4GHz channel 12", "enter valid value\n",
         {{kW + "channel", "0"}}},
        {"above 2.4 GHz channels", {}, "config interface wlan 2.4GHz channel 15", "Enter a valid value\n",
         {{kW + "channel", "0"}}},
        {"far out of range", {}, "config interface wlan 2.4GHz channel 200", "enter a valid value\n",
         {{kW + "channel", "0"}}},
        {"text, not a number", {}, "config interface wlan 2.4GHz channel six", "enter a valid value\n",
         {{kW + "channel", "0"}}},
        {"leading zero is not in the list", {}, "config interface wlan 2.4GHz channel 06", "enter valid value\n",
         {{kW + "channel", "0"}}},
        {"auto in a bridge mode", {{kW + "apMode", "1"}, {kW + "channel", "6"}},
         "config interface wlan 2.4GHz channel auto",
         "ERROR: channel 'auto' not allowed when AP is operating in p2p, p2p-ap, p2mp or p2mp-ap mode\n",
         {{kW + "channel", "6"}}},
        {"bridge mode needs a fixed channel", {}, "config interface wlan 2.4GHz operation-mode p2p",
         "ERROR: as channel is set to 'auto', only 'ap/client' mode is allowed as operation-mode\n",
         {{kW + "apMode", "0"}}},
        {"unknown mode word", {}, "config interface wlan 2.4GHz mode 11a", "enter a valid option\n",
         {{kW + "operateMode", "2"}}},
        {"radio already off", {{kW + "radioStatus", "0"}}, "config interface wlan 2.4GHz radio disable",
         "radio is already disabled\n", {{kW + "radioStatus", "0"}}},
        {"radio word is case-sensitive", {}, "config interface wlan 2.4GHz radio Disable",
         "enter a valid option\n", {{kW + "radioStatus", "1"}}},
        {"40 MHz where the country withholds it", {{kB + "sysCountryRegion", "364"}},
         "config interface wlan 2.4GHz channelwidth 40",
         "error: channelwidth static 40MHz and dynamic 20/40 is not supported\n", {{kW + "channelWidth", "0"}}},
        {"width word", {}, "config interface wlan 2.4GHz channelwidth 80", "enter a valid option\n",
         {{kW + "channelWidth", "0"}}},
        {"only 20 MHz offered where 40 is withheld", {{kB + "sysCountryRegion", "364"}},
         "config interface wlan 2.4GHz channelwidth", "\t20\n", {{kW + "channelWidth", "0"}}},
        {"11bg rate in 11b", {{kW + "operateMode", "0"}}, "config interface wlan 2.4GHz rate 6Mbps",
         "enter a valid value\n", {{kW + "dataRate", "0"}}},
        {"no legacy rate in 11ng", {}, "config interface wlan 2.4GHz rate 1Mbps",
         "ERROR: Data rate setting is not allowed in 11ng mode\n", {{kW + "dataRate", "0"}}},
        {"mcs index past 15", {}, "config interface wlan 2.4GHz mcsrate 16", "enter a valid value\n",
         {{kW + "mcsRate", "99"}}},
        {"mcs in a legacy mode", {{kW + "operateMode", "1"}}, "config interface wlan 2.4GHz mcsrate 3",
         "Mcsrate is not applicable to the present mode\n", {{kW + "mcsRate", "99"}}},
        {"802.11d word", {}, "config interface wlan 2.4GHz 11dSupport on", "enter a valid option\n", {}},
        {"antenna word", {}, "config interface wlan 2.4GHz antenna both", "error: Enter a valid option\n",
         {{kW + "antenna", "0"}}},
    });
}

TEST(RadioCommands, UsageAndChoiceListsWithoutArgument)
{
    // Left without an argument, a setter prints its usage or the words it accepts. The rate
    // command instead prints its refusal, because the fresh device is in 11ng.
    const lxtest::Lines commands = {
        {"config interface wlan 2.4GHz radio", usage("Usage:config interface wlan 2.4GHz radio [enable|disable]")},
        {"config interface wlan 2.4GHz mode", "11b\t11bg\t11ng\n"},
        {"config interface wlan 2.4GHz operation-mode", "\tap\tclient\tp2p\tp2p-ap\tp2mp\tp2mp-ap\n"},
        {"config interface wlan 2.4GHz channelwidth", "\t20\t40\tdynamic\n"},
        {"config interface wlan 2.4GHz rate", "ERROR: Data rate setting is not allowed in 11ng mode\n"},
        {"config interface wlan 2.4GHz 11dSupport",
         usage("Usage:config interface wlan 2.4GHz 11dSupport [enable|disable]")},
        {"config interface wlan 2.4GHz antenna",
         usage("Usage:config interface wlan 2.4GHz antenna [internal|external]")},
    };
    Device d;
    lxtest::expect_alone_and_asked(d, commands);
}

// Four steps on one device: a fresh 11ng list, bridge mode, Japan in 11b, and a country without 40
// MHz.
TEST(RadioCommands, ChannelListFollowsCountryModeAndWidth)
{
    Device d;
    // United States, 11ng, 20 MHz: Auto then channels 1 to 11.
    std::string out = d.one("config interface wlan 2.4GHz channel");
    // rfind with position 0 succeeds only at the start, so this checks that the output begins with
    // auto and then channel 1.
    EXPECT_EQ(out.rfind("\tauto\n\t1/", 0), 0u) << out;
    EXPECT_TRUE(contains(out, "\t11/")) << out;
    EXPECT_FALSE(contains(out, "\t12/")) << out;
    // In a bridge mode the automatic channel is not offered.
    d.put({{kW + "channel", "6"}, {kW + "apMode", "4"}});
    out = d.one("config interface wlan 2.4GHz channel ?");
    EXPECT_FALSE(contains(out, "auto")) << out;
    EXPECT_EQ(out.rfind("\t1/", 0), 0u) << out;
    // Japan in 11b offers channel 14.
    d.put({{kB + "sysCountryRegion", "392"}, {kW + "operateMode", "0"}, {kW + "apMode", "0"}});
    out = d.one("config interface wlan 2.4GHz channel");
    EXPECT_TRUE(contains(out, "\t14/")) << out;
    d.one("config interface wlan 2.4GHz channel 14");
    EXPECT_EQ(d.get(kW + "channel"), "14");
    // No 40 MHz in this country: no list at that width.
    d.put({{kW + "operateMode", "2"}, {kW + "channel", "0"}, {kW + "channelWidth", "1"},
           {kB + "sysCountryRegion", "364"}});
    EXPECT_EQ(d.one("config interface wlan 2.4GHz channel"), "no channel is available for the current channel-width\n");
}

// The expected outputs show the rate listing's layout and the MCS table's dependence on width and
// guard interval.
TEST(RadioCommands, RateAndMcsListings)
{
    Device d;
    d.put({{kW + "operateMode", "1"}});
    // In 11bg the list wraps after nine entries: best and eight rates, then the remaining four.
    EXPECT_EQ(d.one("config interface wlan 2.4GHz rate"),
              "\tbest\t1Mbps\t2Mbps\t5.5Mbps\t6Mbps\t9Mbps\t11Mbps\t12Mbps\t18Mbps\n\t24Mbps\t36Mbps\t48Mbps\t54Mbps\n");
    d.put({{kW + "operateMode", "0"}});
    EXPECT_EQ(d.one("config interface wlan 2.4GHz rate"), "\tbest\t1Mbps\t2Mbps\t5.5Mbps\t11Mbps\n");
    // In 11b the MCS command prints its usage, the table header and a notice that it does not
    // apply, but no rows.
    EXPECT_EQ(d.one("config interface wlan 2.4GHz mcsrate"),
              usage("Usage:config interface wlan 2.4GHz mcs-rate [index]") +
                  "\tIndex\tData-rate mcs rate is not available in 11b or 11bg mode\n");

    d.put({{kW + "operateMode", "2"}, {kW + "channelWidth", "0"}, {kW + "guardInterval", "800"}});
    std::string out = d.one("config interface wlan 2.4GHz mcsrate ?");
    // For 20 MHz with guard interval 800 the table starts with best and then index 0 at 6.5 Mbps.
    // Index 15 closes the table at 130 Mbps.
    EXPECT_TRUE(contains(out, "\tIndex\tData-rate\n\tbest\n\t0\t6.5 Mbps\n\t1\t13 Mbps\n")) << out;
    EXPECT_TRUE(contains(out, "\t15\t130 Mbps\n\n")) << out;
    d.put({{kW + "guardInterval", "0"}});
    out = d.one("config interface wlan 2.4GHz mcsrate");
    // A guard interval of 0 raises every rate: index 3 gives 28.99 and index 8 gives 14.44.
    EXPECT_TRUE(contains(out, "\t3\t28.99 Mbps\n")) << out;
    EXPECT_TRUE(contains(out, "\t8\t14.44 Mbps\n")) << out;
    d.put({{kW + "channelWidth", "2"}, {kW + "guardInterval", "800"}});
    out = d.one("config interface wlan 2.4GHz mcsrate");
    EXPECT_TRUE(contains(out, "\t6\t121.5 Mbps\n\t7\t135 Mbps\n")) << out;
    // There are 16 rate lines, one for each index from 0 to 15. The best row and the header carry
    // no rate.
    EXPECT_EQ(count_of(out, " Mbps\n"), 16);
}

// The client-mode gate (ap mode 5) fires even with no argument. The radio-off gate comes before
// argument checks and choice lists. The width command also has a legacy-mode gate, for modes 0 and
// 1. While the wireless schedule is on, the radio and mode commands are refused with their own
// messages. The expected settings are empty in every row.
TEST(Gates, RefuseBeforeAnythingElse)
{
    const std::string client = "error: parameter setting not allowed in client mode\n";
    const std::string radio_off = "error: enable radio-setting before configuring parameter\n";
    const std::string legacy = "error: parameter setting not allowed in legacy mode(11b,11bg,11a)\n";
    run_store_cases({
        {"client mode, even without an argument", {{kW + "apMode", "5"}}, "config interface wlan 2.4GHz channel",
         client, {}},
        {"client mode", {{kW + "apMode", "5"}}, "config interface wlan 2.4GHz channelwidth 20", client, {}},
        {"client mode", {{kW + "apMode", "5"}}, "config interface wlan 2.4GHz rate best", client, {}},
        {"client mode", {{kW + "apMode", "5"}}, "config interface wlan 2.4GHz mcsrate 1", client, {}},
        {"client mode", {{kW + "apMode", "5"}}, "config interface wlan 2.4GHz 11dSupport enable", client, {}},
        {"radio off", {{kW + "radioStatus", "0"}}, "config interface wlan 2.4GHz channel 6", radio_off, {}},
        {"radio off", {{kW + "radioStatus", "0"}}, "config interface wlan 2.4GHz mode 11b", radio_off, {}},
        {"radio off", {{kW + "radioStatus", "0"}}, "config interface wlan 2.4GHz operation-mode ap", radio_off, {}},
        {"radio off", {{kW + "radioStatus", "0"}}, "config interface wlan 2.4GHz channelwidth", radio_off, {}},
        {"radio off", {{kW + "radioStatus", "0"}}, "config interface wlan 2.4GHz rate", radio_off, {}},
        {"radio off", {{kW + "radioStatus", "0"}}, "config interface wlan 2.4GHz mcsrate 1", radio_off, {}},
        {"radio off", {{kW + "radioStatus", "0"}}, "config interface wlan 2.4GHz antenna external", radio_off, {}},
        {"legacy mode", {{kW + "operateMode", "1"}}, "config interface wlan 2.4GHz channelwidth 40", legacy, {}},
        {"legacy mode", {{kW + "operateMode", "0"}}, "config interface wlan 2.4GHz channelwidth", legacy, {}},
        {"schedule owns the radio", {{kB + "scheduledWirelessStatus", "1"}},
         "config interface wlan 2.4GHz radio disable",
         "\nDisable wireless schedularstatus before configuring the radio status \n", {}},
        {"schedule owns the mode", {{kB + "scheduledWirelessStatus", "1"}}, "config interface wlan 2.4GHz mode 11b",
         "\nDisable wireless schedular status before configuring the mode \n", {}},
    });
}

TEST(Gates, ClientModeLeavesTheRadioAndModeCommands)
{
    // Commands without the client-mode gate still work in client mode. A
    // change to 11bg or 11ng writes only the mode there: no channel test, no
    // WMM limits, no width; 11b keeps all that goes with it.
    const std::string ap3 = "system:wmmSettings:wmmApEdcaSettingTable:wlan0:3:wmmApEdcaMaxBurst";
    const std::string sta4 = "system:wmmSettings:wmmStaEdcaSettingTable:wlan0:4:wmmStaEdcaTxopLimit";
    const std::string client = kW + "apMode";
    run_store_cases({
        {"11bg keeps an 11b-only channel and the 11b limits",
         {{client, "5"}, {kB + "sysCountryRegion", "392"}, {kW + "operateMode", "0"}, {kW + "channel", "14"},
          {ap3, "6016"}},
         "config interface wlan 2.4GHz mode 11bg",
         "",
         {{kW + "operateMode", "1"}, {kW + "channel", "14"}, {ap3, "6016"}}},
        {"11ng keeps the 11b limits", {{client, "5"}, {kW + "operateMode", "0"}, {sta4, "3264"}},
         "config interface wlan 2.4GHz mode 11ng", "", {{kW + "operateMode", "2"}, {sta4, "3264"}}},
        {"11b still takes its limits, rate and width",
         {{client, "5"}, {kW + "operateMode", "1"}, {kW + "dataRate", "108"}},
         "config interface wlan 2.4GHz mode 11b",
         "",
         {{kW + "operateMode", "0"}, {kW + "dataRate", "0"}, {ap3, "6016"}, {sta4, "3264"}}},
    });
    // A fresh device for single commands in client mode, after the table rows.
    Device d;
    d.put({{kW + "apMode", "5"}});
    // The antenna command has no client-mode gate, so it writes its value silently in client mode.
    EXPECT_EQ(d.one("config interface wlan 2.4GHz antenna external"), "");
    EXPECT_EQ(d.get(kW + "antenna"), "1");
    // Already a client: nothing asked, nothing written.
    EXPECT_EQ(d.one("config interface wlan 2.4GHz operation-mode client"), "");
}

TEST(Reboots, OperationModeConfirmation)
{
    const std::string question = "Changes will be applied only after rebooting\n"
                                 "Do you want to apply the change and reboot now('yes' or 'no')? ";
    {
        Device d;
        // The line after the command answers the question. "no" leaves ap mode at 0 and starts no
        // reboot, and the log shows none.
        EXPECT_EQ(d.one("config interface wlan 2.4GHz operation-mode client\nno"), question);
        EXPECT_EQ(d.get(kW + "apMode"), "0");
        EXPECT_FALSE(contains(d.log(), "reboot"));
    }
    {
        Device d;
        // "yes " is not yes; nor is an empty answer.
        EXPECT_EQ(d.run("config interface wlan 2.4GHz operation-mode client\nyes \n"
                        "config interface wlan 2.4GHz operation-mode client\n\n"),
                  question + question);
        EXPECT_EQ(d.get(kW + "apMode"), "0");
    }
    {
        Device d;
        // "yes" stores client mode 5 and runs the reboot utility, whose message follows the
        // question.
        EXPECT_EQ(d.one("config interface wlan 2.4GHz operation-mode client\nyes"), question + kRebooting);
        EXPECT_EQ(d.get(kW + "apMode"), "5");
        EXPECT_TRUE(contains(d.log(), "reboot")) << d.log();
    }
    {
        // Leaving client mode for ap asks first.
        Device d;
        d.put({{kW + "apMode", "5"}});
        EXPECT_EQ(d.one("config interface wlan 2.4GHz operation-mode ap\nno"), question);
        EXPECT_EQ(d.get(kW + "apMode"), "5");
    }
    {
        // Leaving client mode for a bridge mode reboots without a question.
        Device d;
        // A bridge mode needs a fixed channel, so channel 6 is set before p2p is chosen.
        d.put({{kW + "apMode", "5"}, {kW + "channel", "6"}});
        EXPECT_EQ(d.one("config interface wlan 2.4GHz operation-mode p2p"), kRebooting);
        EXPECT_EQ(d.get(kW + "apMode"), "1");
        EXPECT_TRUE(contains(d.log(), "reboot")) << d.log();
    }
}

TEST(IdentityCommands, MainPathsStoreTheirValues)
{
    // The netmask is optional and is stored with the address; a mask need not be contiguous. The
    // DNS servers are checked in order, so a refused secondary still stores the primary and leaves
    // the secondary at 0.0.0.0. Setting the DHCP client to its current state prints a notice and
    // leaves the value unchanged.
    run_store_cases({
        {"address and netmask in one set", {}, "config ip address 10.0.0.5 255.255.255.0", "",
         {{kB + "ipAddr", "10.0.0.5"}, {kB + "netmaskAddr", "255.255.255.0"}}},
        {"a mask need not be contiguous", {}, "config ip address 192.168.0.231 255.0.255.0", "",
         {{kB + "ipAddr", "192.168.0.231"}, {kB + "netmaskAddr", "255.0.255.0"}}},
        {"gateway on the management network", {}, "config ip default-gateway 192.168.0.254", "",
         {{kB + "gatewayAddr", "192.168.0.254"}}},
        {"both DNS servers", {}, "config ip dns-server 192.168.0.2 192.168.0.3", "",
         {{kB + "priDnsAddr", "192.168.0.2"}, {kB + "sndDnsAddr", "192.168.0.3"}}},
        {"a refused secondary keeps the primary", {}, "config ip dns-server 192.168.0.2 1.2.3",
         "enter valid address \n", {{kB + "priDnsAddr", "192.168.0.2"}, {kB + "sndDnsAddr", "0.0.0.0"}}},
        {"integrity check", {}, "config ip network-integrity-check enable", "",
         {{kB + "networkIntegralityCheck", "1"}}},
        {"dhcp client already off", {}, "config ip dhcp-client disable", "dhcp client is already disabled.\n",
         {{kB + "dhcpClientStatus", "0"}}},
        {"dhcp client off", {{kB + "dhcpClientStatus", "1"}}, "config ip dhcp-client disable", "",
         {{kB + "dhcpClientStatus", "0"}}},
        {"dhcp client already on", {{kB + "dhcpClientStatus", "1"}}, "config ip dhcp-client enable",
         "dhcp client is already enabled.\n", {{kB + "dhcpClientStatus", "1"}}},
    });
}

TEST(IdentityCommands, DaemonRefusalsPrintTheErrorName)
{
    run_store_cases({
        {"address inside the running DHCP pool", {{"system:dhcpsSettings:dhcpServerStatus", "1"}},
         "config ip address 192.168.0.150", "error: SYSTEM_IP_BELONGS_TO_DHCP_IP_POOL \n",
         {{kB + "ipAddr", "192.168.0.230"}}},
        {"gateway equal to the device's own address", {}, "config ip default-gateway 192.168.0.230",
         "error: INVALID_GATEWAY_IP \n", {{kB + "gatewayAddr", "192.168.0.1"}}},
    });
}

TEST(IdentityCommands, RefusalsLeaveTheStoreAlone)
{
    const std::string reserved =
        "error: This IP Address is not allowed, since IP address in format x.x.x.0\n and x.x.x.255 belongs to "
        "Reserved IP Address category.\n";
    // A fresh device's address and mask. Every address refusal must leave both in place, including
    // a refused netmask that came with a valid address.
    const Settings unchanged_ip = {{kB + "ipAddr", "192.168.0.230"}, {kB + "netmaskAddr", "255.255.255.0"}};
    run_store_cases({
        {"network address", {}, "config ip address 192.168.0.0", reserved, unchanged_ip},
        {"broadcast address", {}, "config ip address 10.0.0.255", reserved, unchanged_ip},
        {"multicast", {}, "config ip address 224.1.1.1", "error: Multicast Address not allowed \n", unchanged_ip},
        {"loopback", {}, "config ip address 127.0.0.2", "error: Loopback Address not allowed \n", unchanged_ip},
        {"class E", {}, "config ip address 250.1.1.1", "invalid ip-address\n", unchanged_ip},
        {"three fields", {}, "config ip address 1.2.3", "enter valid ip address \n", unchanged_ip},
        {"field past 255", {}, "config ip address 1.2.3.300", "enter a valid ip address\n", unchanged_ip},
        {"all zero", {}, "config ip address 0.0.0.0", "error: invalid IP address\n", unchanged_ip},
        {"bad mask refuses the address too", {}, "config ip address 10.0.0.5 255.255.255.255",
         "error: invalid netmask\n", unchanged_ip},
        {"mask of three fields", {}, "config ip address 10.0.0.5 255.255.0", "enter valid netmask \n", unchanged_ip},
        {"mask field", {}, "config ip address 10.0.0.5 255.255.0.x", "enter a valid netmask\n", unchanged_ip},
        {"gateway off the management network, whatever the mask", {{kB + "netmaskAddr", "255.255.0.0"}},
         "config ip default-gateway 192.168.1.1", "Gateway IP should be matching Management Network\n",
         {{kB + "gatewayAddr", "192.168.0.1"}}},
        {"gateway form", {}, "config ip default-gateway 192.168.1", "enter valid address \n",
         {{kB + "gatewayAddr", "192.168.0.1"}}},
        {"clearing the gateway under the integrity check", {{kB + "networkIntegralityCheck", "1"}},
         "config ip default-gateway 0.0.0.0",
         "error: can not clear default gateway when Network Integrality Check is enabled\n",
         {{kB + "gatewayAddr", "192.168.0.1"}}},
        {"clearing the gateway", {}, "config ip default-gateway 0.0.0.0", reserved,
         {{kB + "gatewayAddr", "192.168.0.1"}}},
        {"DNS from DHCP", {{kB + "dhcpClientStatus", "1"}}, "config ip dns-server 192.168.0.2",
         "error: DHCP_CLIENT_ENABLED\n", {{kB + "priDnsAddr", "192.168.0.1"}}},
        {"DNS field", {}, "config ip dns-server 192.168.0.300", "enter a valid address\n",
         {{kB + "priDnsAddr", "192.168.0.1"}}},
        {"own DHCP server on the management VLAN", {{"system:dhcpsSettings:dhcpServerStatus", "1"}},
         "config ip dhcp-client enable", "error: DHCP_SERVER_ENABLED\n", {{kB + "dhcpClientStatus", "0"}}},
        {"dhcp word", {}, "config ip dhcp-client on", "enter a valid option\n", {{kB + "dhcpClientStatus", "0"}}},
        {"integrity word", {}, "config ip network-integrity-check on", "enter a valid option \n",
         {{kB + "networkIntegralityCheck", "0"}}},
        {"integrity check needs a gateway", {{kB + "gatewayAddr", "0.0.0.0"}}, "config ip network-integrity-check enable",
         "error: Integrity check cannot be enabled with default gateway empty\n",
         {{kB + "networkIntegralityCheck", "0"}}},
    });
}

TEST(IdentityCommands, ApNameChangesThePromptAtOnce)
{
    Device d;
    {
        // The cli binary runs on a pseudo-terminal with the device root as its working directory.
        lxtest::Pty term({lxtest::bin("cli")}, d.root().path());
        ASSERT_TRUE(term.expect("#")) << term.output();  // the factory name
        term.send("config apname AP-1" + lxtest::keys::enter);
        // The next prompt already carries the new name; no restart is needed.
        EXPECT_TRUE(term.expect("\nAP-1#")) << term.output();
        term.send("config" + lxtest::keys::enter);
        // Menu prompts keep the name, followed by the menu tag.
        EXPECT_TRUE(term.expect("AP-1(conf)#")) << term.output();
        // exit ends the shell only from the top level, so end comes first. An exit status of 0
        // means the shell closed normally.
        term.send("end" + lxtest::keys::enter + "exit" + lxtest::keys::enter);
        EXPECT_EQ(term.wait_exit(), 0);
    }
    EXPECT_EQ(d.get(kB + "apName"), "AP-1");

    // Refused names: digits only, a trailing hyphen, a blank, and 16 letters. Only the length case
    // has its own message, naming the 15-character limit.
    lxtest::expect_lines(d, {
                                {"config apname 1234", "enter valid name\n"},
                                {"config apname ap-", "enter valid name\n"},
                                {"config apname my ap", "enter valid name\n"},
                                {"config apname abcdefghijklmnop",
                                 "Name should be less than or equal to 15 characters\n"},
                            });
    // None of the refused names reached the store.
    EXPECT_EQ(d.get(kB + "apName"), "AP-1");
}

TEST(IdentityCommands, UsageWithoutArgument)
{
    // Each identity command prints its usage when its argument is left off.
    const lxtest::Lines commands = {
        {"config apname", usage("Usage:config apname[name]")},
        {"config ip address", usage("Usage:config ip address[ipvalue netmask]")},
        {"config ip default-gateway", usage("Usage:config ip default-gateway[gatewayip]")},
        {"config ip dns-server", usage("Usage:config ip dns-server [primaryaddr secondaryaddr ]")},
        {"config ip dhcp-client", usage("Usage:config ip dhcp-client [enable|disable]")},
        {"config ip network-integrity-check", usage("Usage:config ip network-integrity-check [enable|disable]")},
    };
    Device d;
    lxtest::expect_alone_and_asked(d, commands);
}

TEST(Country, ListsWhatTheRegionAllows)
{
    const std::string help = usage("Usage:config country[region value]");
    {
        // A region of NA limits the list to two countries. Another country is named, with its
        // code, before the refusal.
        Device d("NA");
        EXPECT_EQ(d.one("config country"), help + "unitedstates,840 \t canada,5001\n");
        EXPECT_EQ(d.one("config country germany"),
                  "country :germany\ncode :276\nonly country names unitedstates and canada are accepted\n");
    }
    {
        Device d("JP");
        EXPECT_EQ(d.one("config country ?"), help + "japan,392\n");
        EXPECT_EQ(d.one("config country canada"), "country :canada\ncode :5001\nonly country name japan is accepted\n");
    }
    Device d("EU");
    const std::string out = d.one("config country");
    EXPECT_EQ(out.rfind(help + "albania,8\nalgeria,12\t\t", 0), 0u) << out;
    // Names are case-sensitive, as in find_country.
    EXPECT_EQ(d.one("config country Germany"), "enter a valid country region\n");
    EXPECT_EQ(d.one("config country unitedstates"), "");  // already set: nothing asked
    EXPECT_EQ(d.get(kB + "sysCountryRegion"), "840");
}

TEST(Country, ConfirmedChangeResetsTheRadioAndReboots)
{
    const std::string asked = "country :germany\ncode :276\nChanged country/region is applied only after rebooting\n"
                              "Do you want to apply the change and reboot now('yes' or 'no')? ";
    // Anything but exactly "yes" declines, including an empty line, "y" and "Yes". The region
    // stays 840 and no reboot is logged.
    for (const char* answer : {"no\n", "\n", "y\n", "Yes\n"}) {
        SCOPED_TRACE(answer);
        Device d;
        EXPECT_EQ(d.one(std::string("config country germany\n") + answer), asked);
        EXPECT_EQ(d.get(kB + "sysCountryRegion"), "840");
        EXPECT_FALSE(contains(d.log(), "reboot"));
    }
    Device d;
    // The radio state is set far from the defaults, so every field of the reset is visible.
    d.put({{kW + "operateMode", "1"}, {kW + "channel", "6"}, {kW + "mcsRate", "3"}, {kW + "radioStatus", "0"},
           {kW + "channelWidth", "2"}, {kW + "apMode", "2"}});
    EXPECT_EQ(d.one("config country germany\nyes"), asked + kRebooting);
    EXPECT_TRUE(contains(d.log(), "reboot")) << d.log();
    // A confirmed change stores the new code and resets the radio: 11ng, ap mode 0, channel auto,
    // mcs best, width 0, radio on, and preamble, power and guard interval 0.
    const Settings reset = {{kB + "sysCountryRegion", "276"}, {kW + "operateMode", "2"}, {kW + "apMode", "0"},
                            {kW + "channel", "0"},           {kW + "preambleType", "0"}, {kW + "txPower", "0"},
                            {kW + "mcsRate", "99"},          {kW + "guardInterval", "0"}, {kW + "channelWidth", "0"},
                            {kW + "radioStatus", "1"}};
    for (const auto& [k, v] : reset)
        EXPECT_EQ(d.get(k), v) << k;
}

TEST(Country, ConfirmationOnARealTerminal)
{
    // The answer is read after the line editor has given the terminal back.
    Device d;
    lxtest::Pty term({lxtest::bin("cli")}, d.root().path());
    ASSERT_TRUE(term.expect("#")) << term.output();
    term.send("config country germany" + lxtest::keys::enter);
    ASSERT_TRUE(term.expect("reboot now('yes' or 'no')? ")) << term.output();
    term.send("yes" + lxtest::keys::enter);
    EXPECT_TRUE(term.expect("going down for reboot NOW!")) << term.output();
    // After the reboot message the shell prompts again and still accepts exit.
    EXPECT_TRUE(term.expect("#")) << term.output();
    term.send("exit" + lxtest::keys::enter);
    EXPECT_EQ(term.wait_exit(), 0);
    EXPECT_EQ(d.get(kB + "sysCountryRegion"), "276");
}

TEST(Country, RebootOnlyThroughTheDeviceUtility)
{
    // The reboot is the device root's own utility, started without a shell:
    // a root whose utility records its arguments shows exactly one call.
    Device d;
    // The replacement utility appends its arguments to the device log. An empty bracket pair shows
    // a call with no arguments.
    d.root().write("sbin/reboot", "#!/bin/sh\necho \"reboot-called [$*]\" >> \"$LUMBRIX_ROOT/var/log/messages\"\n");
    ASSERT_EQ(::chmod(d.root().file("sbin/reboot").c_str(), 0755), 0);
    d.one("config country germany\nyes");
    // Exactly one call, with no arguments.
    EXPECT_EQ(count_of(d.log(), "reboot-called []"), 1) << d.log();
}

TEST(DhcpClient, EnableReportsTheNewAddress)
{
    Device d;
    const std::string out = d.one("config ip dhcp-client enable");
    // The status is stored whichever way the address request goes.
    EXPECT_EQ(d.get(kB + "dhcpClientStatus"), "1");
    // Either outcome passes, but the output must begin with one of them. The fallback names the
    // static address 192.168.0.230.
    EXPECT_TRUE(out.rfind("IP address allocated by network dhcp server: ", 0) == 0 ||
                out.rfind("Unable to get IP address from network dhcp server. Using static IP address 192.168.0.230\n",
                          0) == 0)
        << out;
}

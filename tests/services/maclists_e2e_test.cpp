// MAC access-control and known-AP list commands end to end: entries added
// and removed in the daemon's tables, the address checks, the mode and
// rogue-detection preconditions, the dynamic-VLAN check on leaving remote
// look-ups, the radio and client-mode gates, and the usage texts.
#include <gtest/gtest.h>

#include "svc_device.h"

using namespace svctest;

namespace {

// Key prefixes of the two tables; an entry's key is the prefix followed by the stored MAC, with
// the value 1, as the expected settings show.
const std::string kAcl = "system:accessControlSettings:wlanAccessControlLocalTable:wlan0:";
const std::string kKnown = "system:apList:knownApTable:wlan0:";
// The cases map the words disable, local and remote to the values 0, 1 and 2 of this key.
const std::string kMode = kWlan + "accessControlMode";
const std::string kVap2 = "system:vapSettings:vapSettingTable:wlan0:vap2:";
const std::string kPath = "config interface wlan 2.4GHz ";
// The stored form of the address that most commands type in colon form.
const std::string kMac = "00-1A-2B-4D-5E-6F";

// knownap-add is refused unless rogue-AP detection is 1, so its accepted rows start from this.
const Settings kRogueOn = {{kWlan + "rogueApDetection", "1"}};
// Both lists already hold kMac and rogue detection is on; this is the starting point for the
// duplicate and delete rows.
const Settings kListed = {{kAcl + kMac, "1"}, {kKnown + kMac, "1"}, {kWlan + "rogueApDetection", "1"}};

}  // namespace

TEST(MacLists, MainPathsStoreTheirValues)
{
    // A remote look-up with a RADIUS server and vap2 at vlanType 1 and authenticationType 2; here
    // the mode may still be set to disable, unlike the vlanType 2 setup further down, which is
    // refused.
    const Settings dynamic_vlan_over_radius = {{"system:info802dot1x:authinfo:priRadIpAddr", "10.0.0.1"},
                                               {kMode, "2"},
                                               {kVap2 + "vlanType", "1"},
                                               {kVap2 + "authenticationType", "2"}};
    // Each row gives a name, the settings put before the run, the command, the expected output and
    // the keys expected afterwards; a delete expects the removed key to read as empty while the
    // other list's entry keeps its 1.
    run_cases({
        {"local entry in stored form", {}, kPath + "macacl-add 00:1a:2b:4d:5e:6f", "", {{kAcl + kMac, "1"}}},
        {"known AP", kRogueOn, kPath + "knownap-add 00:1A:2b:4D:5e:6F", "", {{kKnown + kMac, "1"}}},
        {"a second entry beside the first",
         kListed,
         kPath + "macacl-add 02:00:00:00:00:01",
         "",
         {{kAcl + kMac, "1"}, {kAcl + "02-00-00-00-00-01", "1"}}},
        {"delete in any case, ';' as a separator",
         kListed,
         kPath + "macacl-del 00;1a:2B;4d:5E;6f",
         "",
         {{kAcl + kMac, ""}, {kKnown + kMac, "1"}}},
        {"delete a known AP",
         kListed,
         kPath + "knownap-del 00:1a:2b:4d:5e:6f",
         "",
         {{kKnown + kMac, ""}, {kAcl + kMac, "1"}}},
        {"local look-up", {}, kPath + "macacl-database local", "", {{kMode, "1"}}},
        {"remote look-up", {}, kPath + "macacl-database remote", "", {{kMode, "2"}}},
        {"no access control", {{kMode, "1"}}, kPath + "macacl-database disable", "", {{kMode, "0"}}},
        {"a dynamic VLAN over RADIUS needs no remote database",
         dynamic_vlan_over_radius,
         kPath + "macacl-database disable",
         "",
         {{kMode, "0"}}},
    });
}

// Every row expects its text and lists no keys. Group addresses are refused with 01 and with 03 as
// the first octet.
TEST(MacLists, RefusalsSaveNothing)
{
    // Wrong length: twelve digits with no separators, a ';' in the last gap, pairs of one and
    // three digits, and a non-hex digit given to macacl-add all end here.
    const std::string length = "error:enter valid mac address\n";
    // Printed without the 'error:' prefix; dashes as separators, an address one digit short on
    // delete, and a non-hex digit on the known-AP commands all end here.
    const std::string form = "enter a valid mac address\n";
    // Also printed for an all-zero address, and matched whatever the letter case.
    const std::string broadcast = "error:Broadcast MAC address are not allowed,enter valid mac address\n";
    // With the mode at remote, macacl-add prints this even for a well-sized address with no hex in
    // it, yet a twelve-digit address still gets the length text. So the length check runs before
    // the mode check, and the hex check runs after it.
    const std::string remote =
        "error:macacl-database is set to remote, change its status to disable or local\n before adding mac-address\n";
    run_cases({
        {"already listed, lower case",
         kListed,
         kPath + "macacl-add 00:1a:2b:4d:5e:6f",
         "This Mac Address already exists in macacl-database.\n",
         {}},
        {"already listed, upper case",
         kListed,
         kPath + "macacl-add 00:1A:2B:4D:5E:6F",
         "This Mac Address already exists in macacl-database.\n",
         {}},
        {"already a known AP",
         kListed,
         kPath + "knownap-add 00:1a:2b:4d:5e:6f",
         "This Mac Address already exists in knownap list.\n",
         {}},
        {"group address",
         {},
         kPath + "macacl-add 01:00:5e:00:00:01",
         "error:multicast mac address not allowed\n",
         {}},
        {"group address",
         kRogueOn,
         kPath + "knownap-add 03:00:00:00:00:01",
         "error:multicast mac address not allowed\n",
         {}},
        {"broadcast", {}, kPath + "macacl-add FF:FF:FF:FF:FF:FF", broadcast, {}},
        {"broadcast in mixed case", kRogueOn, kPath + "knownap-add ff:FF:ff:FF:ff:FF", broadcast, {}},
        {"all zero", {}, kPath + "macacl-add 00:00:00:00:00:00", broadcast, {}},
        {"dashes make one field", {}, kPath + "macacl-add 00-1a-2b-4d-5e-6f", form, {}},
        {"twelve digits", {}, kPath + "macacl-add 001a2b4d5e6f", length, {}},
        {"';' counts as a separator but is no pair's end", {}, kPath + "macacl-add 00:1a:2b:4d:5e;6f", length, {}},
        {"pairs of one and three", {}, kPath + "macacl-add 0:1a:2b:4d:5e:6f0", length, {}},
        {"not hex: the local list's text", {}, kPath + "macacl-add 00:1g:2b:4d:5e:6f", length, {}},
        {"not hex: the known-AP list's text", kRogueOn, kPath + "knownap-add 00:1g:2b:4d:5e:6f", form, {}},
        {"remote look-ups: before the address is looked at",
         {{kMode, "2"}},
         kPath + "macacl-add zz:zz:zz:zz:zz:zz",
         remote,
         {}},
        {"remote look-ups: after the length", {{kMode, "2"}}, kPath + "macacl-add 001a2b4d5e6f", length, {}},
        {"rogue-AP detection off",
         {},
         kPath + "knownap-add 00:1a:2b:4d:5e:6f",
         "error:enable rogue-ap-detection before adding mac-address\n",
         {}},
        {"delete what is not listed",
         kListed,
         kPath + "macacl-del 00:1a:2b:4d:5e:60",
         "Error:Enter the Mac address which is in the trusted Station list.\n",
         {}},
        {"delete what is not listed",
         kListed,
         kPath + "knownap-del 00:1a:2b:4d:5e:60",
         "Error:Enter the Mac address which is in the Known AP list.\n",
         {}},
        {"a shorter address does not find a listed one by its start",
         kListed,
         kPath + "macacl-del 00:1a:2b:4d:5e:6",
         form,
         {}},
        {"delete: dashes make one field", kListed, kPath + "macacl-del 00-1a-2b-4d-5e-6f", form, {}},
        {"known-AP delete: length", kListed, kPath + "knownap-del 001a2b4d5e6f", length, {}},
        {"known-AP delete: not hex", kListed, kPath + "knownap-del 00:1a:2b:4d:5e:6x", form, {}},
        {"mode word", {}, kPath + "macacl-database Local", "enter a valid option\n", {}},
    });
}

// Only the mode and vap2's vlanType are set; no RADIUS server address is needed for the refusal.
TEST(MacLists, LeavingRemoteLookUpsIsRefusedWhileADynamicVlanNeedsThem)
{
    // Profile 3 takes its VLAN from the RADIUS server but authenticates with
    // a pre-shared key: only the remote database can supply the VLAN.
    const Settings dynamic_vlan = {{kMode, "2"}, {kVap2 + "vlanType", "2"}};
    const std::string refusal = "error: Cannot disable Remote MAC Address Database because Dynamic VLAN of Security "
                                "Profile 3 is dependent on it!\n";
    // disable and local are refused with the same text and leave the mode at 2.
    run_cases({
        {"disable", dynamic_vlan, kPath + "macacl-database disable", refusal, {}},
        {"local", dynamic_vlan, kPath + "macacl-database local", refusal, {}},
        {"remote is always accepted", dynamic_vlan, kPath + "macacl-database remote", "", {{kMode, "2"}}},
    });
}

// Every command, including the bare knownap-del and macacl-database, must print the gate text;
// since a bare command otherwise prints its usage, each gate comes before the usage.
TEST(MacLists, RadioAndClientModeGates)
{
    std::vector<std::string> commands;
    for (const char* c : {"macacl-add 00:1a:2b:4d:5e:6f", "macacl-del 00:1a:2b:4d:5e:6f", "macacl-database local",
                          "knownap-add 00:1a:2b:4d:5e:6f", "knownap-del", "macacl-database"})
        commands.push_back(kPath + c);
    // Built on kListed, so rogue detection is on and the address is listed; the only refusal left
    // to expect is the gate. apMode 5 is added on top.
    Settings client = kListed;
    client.push_back({kWlan + "apMode", "5"});
    const std::pair<Settings, std::string> gates[] = {
        {{{kWlan + "radioStatus", "0"}}, "error: enable radio-setting before configuring parameter\n"},
        {client, kClientRefusal},
    };
    for (const auto& [setup, refusal] : gates) {
        SCOPED_TRACE(refusal);
        // Each gate runs on a fresh Device, so the setup of one gate cannot affect the other.
        Device d;
        d.put(setup);
        expect_all_refused(d, commands, refusal);
    }
}

// Each pair is a command typed without its argument and the usage line it must print.
TEST(MacLists, MissingArgumentOrQuestionMarkPrintsTheUsage)
{
    expect_usages({
        {kPath + "macacl-database", "Usage:config interface wlan 2.4GHz macacl-database [disable|local|remote]"},
        {kPath + "macacl-add", "Usage:config interface wlan 2.4GHz macacl-add [macaddress]"},
        {kPath + "macacl-del", "Usage:config interface wlan 2.4GHz macacl-del [macaddress]"},
        {kPath + "knownap-add", "Usage:config interface wlan 2.4GHz knownap-add [macaddress]"},
        {kPath + "knownap-del", "Usage:config interface wlan 2.4GHz knownap-del [macaddress]"},
    });
}

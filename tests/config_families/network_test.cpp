// Spanning tree, the untagged and management VLANs and IGMP snooping,
// through the real shell and daemon.
#include <gtest/gtest.h>

#include <cstdio>

#include "family_device.h"

using namespace families;

namespace {

// Outputs are compared whole, so the spacing in these texts must match the shell exactly;
// kVlanRefused, for one, ends in a blank before its newline.
const std::string kClientRefused = "error: parameter setting not allowed in client mode\n";
const std::string kVlanRefused = "value should be 1 to 4094 \n";
const std::string kBadOption = "enter a valid option\n";
// apMode 5 is the stored value that makes the gated commands print kClientRefused.
const Settings kClient = {{kWlan + "apMode", "5"}};

}  // namespace

TEST(BridgeCommands, StoreWhatWasTyped)
{
    // Where a row starts from a stored value, that value is the opposite of the one typed, so the
    // write is seen to change something. The "0100" row shows that leading zeros pass the range
    // check while the stored text keeps them.
    run_cases({
        {"on", {}, "config spanning-tree enable", "", {{kBasic + "spanTreeStatus", "1"}}},
        {"off", {{kBasic + "spanTreeStatus", "1"}}, "config spanning-tree disable", "",
         {{kBasic + "spanTreeStatus", "0"}}},
        {"lowest id", {{kBasic + "untaggedVlanID", "7"}}, "config vlan untagged-vlan 1", "",
         {{kBasic + "untaggedVlanID", "1"}}},
        {"highest id", {}, "config vlan untagged-vlan 4094", "", {{kBasic + "untaggedVlanID", "4094"}}},
        {"the id is stored as typed", {}, "config vlan untagged-vlan 0100", "", {{kBasic + "untaggedVlanID", "0100"}}},
        {"untagged off", {}, "config vlan untagged-vlan-status disable", "", {{kBasic + "untaggedVlanStatus", "0"}}},
        {"untagged on", {{kBasic + "untaggedVlanStatus", "0"}}, "config vlan untagged-vlan-status enable", "",
         {{kBasic + "untaggedVlanStatus", "1"}}},
        {"management, highest", {}, "config vlan management-vlan 4094", "", {{kBasic + "managementVlanID", "4094"}}},
        {"management, lowest", {{kBasic + "managementVlanID", "20"}}, "config vlan management-vlan 1", "",
         {{kBasic + "managementVlanID", "1"}}},
        {"snooping on", {}, "config ip snooping igmp-snooping enable", "", {{kBasic + "igmpSnooping", "1"}}},
        {"snooping off", {{kBasic + "igmpSnooping", "1"}}, "config ip snooping igmp-snooping disable", "",
         {{kBasic + "igmpSnooping", "0"}}},
        {"snooping has no client-mode gate", kClient, "config ip snooping igmp-snooping enable", "",
         {{kBasic + "igmpSnooping", "1"}}},
    });
}

TEST(BridgeCommands, RefusalsWriteNothing)
{
    // An empty expected list means nothing may be written. 4294967297 is 2^32 + 1, which would
    // become 1 if cut to 32 bits; it must still be refused. The client-mode rows show that this
    // gate comes before the argument is read: management-vlan 0 gets the client refusal, not the
    // range text.
    run_cases({
        {"below the range", {}, "config vlan untagged-vlan 0", kVlanRefused, {}},
        {"above the range", {}, "config vlan untagged-vlan 4095", kVlanRefused, {}},
        {"not a number", {}, "config vlan management-vlan 10a", kVlanRefused, {}},
        {"a sign is not a number", {}, "config vlan management-vlan -1", kVlanRefused, {}},
        {"past an int", {}, "config vlan management-vlan 4294967297", kVlanRefused, {}},
        {"words are case-sensitive", {}, "config spanning-tree Enable", kBadOption, {}},
        {"not a word of the list", {}, "config vlan untagged-vlan-status on", kBadOption, {}},
        {"codes are not words", {}, "config ip snooping igmp-snooping 1", kBadOption, {}},
        {"client mode", kClient, "config spanning-tree enable", kClientRefused, {}},
        {"client mode, even without an argument", kClient, "config spanning-tree", kClientRefused, {}},
        {"client mode", kClient, "config vlan untagged-vlan 5", kClientRefused, {}},
        {"client mode", kClient, "config vlan untagged-vlan-status disable", kClientRefused, {}},
        {"client mode, before the range", kClient, "config vlan management-vlan 0", kClientRefused, {}},
    });
}

TEST(BridgeCommands, UsageWithoutArgument)
{
    // The usage texts are compared exactly as the shell prints them, including the trailing blank
    // after the VLAN ranges and the slash in the spanning-tree usage.
    run_without_argument({
        {"config spanning-tree", usage("Usage:config spanning-tree [enable/disable]")},
        {"config vlan untagged-vlan", usage("Usage:config vlan untagged-vlan [1-4094] ")},
        {"config vlan untagged-vlan-status", usage("Usage:config vlan untagged-vlan-status [enable|disable]")},
        {"config vlan management-vlan", usage("Usage:config vlan management-vlan [1-4094] ")},
        {"config ip snooping igmp-snooping", usage("Usage:config ip snooping igmp-snooping [enable|disable]")},
    });
}

TEST(BridgeCommands, UntaggedVlanNamesStoreErrorsAfterTheirNumber)
{
    // Both failures end in this same text, so the prefix printed before it is what tells the set
    // failure from the save failure.
    const std::string name = "error: YOU_SHOULD_NOT_SEE_THIS_ERROR_CODE \n";
    {
        SCOPED_TRACE("set refused: the daemon is gone");
        Device d;
        // With the daemon stopped the set itself fails, and the output starts with " err 0 ", with
        // a leading blank.
        d.daemon().stop();
        EXPECT_EQ(d.run("config vlan untagged-vlan 5\n"), " err 0 \n" + name);
    }
    {
        // A configuration file that cannot be replaced: the set succeeds,
        // the save fails, and the other commands print the name alone.
        SCOPED_TRACE("save refused");
        Device d(Model::config_unwritable);
        // Both commands run in one shell. Only untagged-vlan prints "err 0 " before the text;
        // management-vlan prints the text alone, so the text appears twice.
        EXPECT_EQ(d.run("config vlan untagged-vlan 5\nconfig vlan management-vlan 5\n"), "err 0 \n" + name + name);
    }
}

// Bridge-level settings: spanning tree, the untagged and management VLANs
// and IGMP snooping, one row each.
#include "config/conventions.h"
#include "handlers.h"

namespace commands {
namespace {

// Shared by both VLAN rows.
constexpr std::string_view kVlanRefusal = "value should be 1 to 4094 ";

// The argument is word 4, refused in client mode, and accepted only from 1 to 4094 inclusive.
constexpr Setting vlan_id(std::string_view path, std::string_view key)
{
    return number_setting(path, 4, kClientGate, 1, 4094, kVlanRefusal, key);
}

// The argument is word 3, one earlier than the other client-gated rows.
constexpr Setting kSpanningTree = on_off_setting("config spanning-tree", 3, kClientGate, "enter a valid option",
                                                 "system:basicSettings:spanTreeStatus");
// A failed set leads its name with " err <n>", a failed save with "err <n>".
constexpr Setting kUntaggedVlan = vlan_id("config vlan untagged-vlan", "system:basicSettings:untaggedVlanID")
                                      .errors(kErrLeadNumberThenName, kErrNumberThenName);
constexpr Setting kUntaggedVlanStatus = on_off_setting("config vlan untagged-vlan-status", 4, kClientGate,
                                                       "enter a valid option", "system:basicSettings:untaggedVlanStatus");
constexpr Setting kManagementVlan = vlan_id("config vlan management-vlan", "system:basicSettings:managementVlanID");
// The argument is word 5, and there is no client gate.
constexpr Setting kIgmpSnooping = on_off_setting("config ip snooping igmp-snooping", 5, kNoGate, "enter a valid option",
                                                 "system:basicSettings:igmpSnooping");

}  // namespace

// Each handler passes the command line unchanged to apply_setting with its row.
void config_spantree(std::string& cmd) { apply_setting(kSpanningTree, cmd); }
void config_vlan_untaggedvlan(std::string& cmd) { apply_setting(kUntaggedVlan, cmd); }
void config_vlan_untaggedvlan_status(std::string& cmd) { apply_setting(kUntaggedVlanStatus, cmd); }
void config_vlan_managementvlan(std::string& cmd) { apply_setting(kManagementVlan, cmd); }
void config_igmp_snooping(std::string& cmd) { apply_setting(kIgmpSnooping, cmd); }

}  // namespace commands

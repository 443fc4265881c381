// Bridge-level settings: spanning tree, the untagged and management VLANs
// and IGMP snooping. Plain setters, one row each; the untagged VLAN id has
// its own function only because it reports store errors with the bare
// number before the name.
#include "config/conventions.h"
#include "handlers.h"

namespace commands {
namespace {

constexpr std::string_view kVlanRefusal = "value should be 1 to 4094 ";
constexpr int kVlanLow = 1, kVlanHigh = 4094;

constexpr Setting kSpanningTree{
    .path = "config spanning-tree",
    .token = 3,
    .gates = kClientGate,
    .choices = kEnableDisable,
    .refusal = "enter a valid option",
    .key = "system:basicSettings:spanTreeStatus",
};

constexpr Setting kUntaggedVlan{
    .path = "config vlan untagged-vlan",
    .token = 4,
    .gates = kClientGate,
    .choices = {},
    .low = kVlanLow,
    .high = kVlanHigh,
    .refusal = kVlanRefusal,
    .key = "system:basicSettings:untaggedVlanID",
};

constexpr Setting kUntaggedVlanStatus{
    .path = "config vlan untagged-vlan-status",
    .token = 4,
    .gates = kClientGate,
    .choices = kEnableDisable,
    .refusal = "enter a valid option",
    .key = "system:basicSettings:untaggedVlanStatus",
};

constexpr Setting kManagementVlan{
    .path = "config vlan management-vlan",
    .token = 4,
    .gates = kClientGate,
    .choices = {},
    .low = kVlanLow,
    .high = kVlanHigh,
    .refusal = kVlanRefusal,
    .key = "system:basicSettings:managementVlanID",
};

constexpr Setting kIgmpSnooping{
    .path = "config ip snooping igmp-snooping",
    .token = 5,
    .gates = kNoGate,
    .choices = kEnableDisable,
    .refusal = "enter a valid option",
    .key = "system:basicSettings:igmpSnooping",
};

}  // namespace

void config_spantree(std::string& cmd) { apply_setting(kSpanningTree, cmd); }
void config_vlan_untaggedvlan_status(std::string& cmd) { apply_setting(kUntaggedVlanStatus, cmd); }
void config_vlan_managementvlan(std::string& cmd) { apply_setting(kManagementVlan, cmd); }
void config_igmp_snooping(std::string& cmd) { apply_setting(kIgmpSnooping, cmd); }

void config_vlan_untaggedvlan(std::string& cmd)
{
    const Setting& row = kUntaggedVlan;
    if (!pass_gates(cmd, row.gates))
        return;
    auto arg = argument_or_usage(cmd, row.token, row.path);
    if (!arg || !parse_number(*arg, row.low, row.high, row.refusal))
        return;
    // A failed set leads its name with " err <n>", a failed save with "err <n>".
    if (store_set(row.key, *arg, kErrLeadNumberThenName))
        store_save(kErrNumberThenName);
}

}  // namespace commands

// Identity, VLAN, separation and status of the security profiles end to
// end, with the gates that stand before them and the model that decides the
// separation words and whether profile 8 may be switched.
#include <gtest/gtest.h>

#include <unistd.h>

#include "sec_device.h"

using namespace sectest;

namespace {

// Record of security profile 2, which is disabled on a fresh device.
const std::string kVap1 = "system:vapSettings:vapSettingTable:wlan0:vap1:";
// Record of security profile 8, whose status may be switched on a plain model but not on KV530.
const std::string kVap7 = "system:vapSettings:vapSettingTable:wlan0:vap7:";
const std::string kRadius = "system:info802dot1x:authinfo:priRadIpAddr";
// The client mode refusal for most security-profile commands; ssid prints the security-profile
// form used by the keys tests instead.
const std::string kClient = "error: parameter setting not allowed in client mode\n";
// Printed for any dynamic-vlan command, bare or "?" included, while neither a RADIUS
// authentication nor remote MAC access control is set.
const std::string kDynamicVlan =
    "error:  Dynamic VLAN featyure can be enabled only when Authentication is set to any Radius type "
    "authentication\n        ( wpa / wpa2/ wpaORwpa2 / 802dot1x )\n        or Remote MAC Address Database "
    "authentication for MAC Authentication feature\n";
// A RADIUS server plus authenticationType 8, the code wpa2 stores, which opens dynamic-vlan.
const Settings kRadiusAuth = {{kRadius, "10.0.0.5"}, {kVap0 + "authenticationType", "8"}};

// Returns a copy of base with more appended; base is taken by value, so the shared constants
// passed in are not modified.
Settings with(Settings base, const Settings& more)
{
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

}  // namespace

// Names and SSIDs are stored in entity form, with < and > as &#060; and &#062;. Dynamic VLAN
// stores 2 for required, 1 for optional and 0 for disable. Separation enable stores 3 on a plain
// model, and KV530 takes unicast as 1 and multicast as 2. Profile 2's security-separation-2 writes
// only vap1. Profile 8 switches on a plain model, and profile 7 on KV530.
TEST(SecurityProfile, MainPathsStoreTheirValues)
{
    run_cases({
        {"name in entity form",
         {},
         kSec1 + "name my  office \"net\"",
         "",
         {{kVap0 + "vapProfileName", "my&nbsp;&nbsp;office&nbsp;&quot;net&quot;"}}},
        {"name of 32 characters",
         {},
         kSec1 + "name " + std::string(32, 'n'),
         "",
         {{kVap0 + "vapProfileName", std::string(32, 'n')}}},
        {"ssid in entity form", {}, kSec1 + "ssid guest net", "", {{kVap0 + "ssid", "guest&nbsp;net"}}},
        {"ssid of 2 characters", {}, kSec1 + "ssid ab", "", {{kVap0 + "ssid", "ab"}}},
        {"station ssid in client mode",
         kClientMode,
         kStation + "ssid uplink <home>",
         "",
         {{kSta + "ssid", "uplink&nbsp;&#060;home&#062;"}}},
        {"hidden network name", {}, kSec1 + "hide-network-name enable", "", {{kVap0 + "hideNetworkName", "1"}}},
        {"vlan id as typed", {}, kSec1 + "vlan-id 4094", "", {{kVap0 + "vlanID", "4094"}}},
        {"vlan id 1", {{kVap0 + "vlanID", "7"}}, kSec1 + "vlan-id 1", "", {{kVap0 + "vlanID", "1"}}},
        {"dynamic vlan under RADIUS", kRadiusAuth, kSec1 + "dynamic-vlan required", "", {{kVap0 + "vlanType", "2"}}},
        {"dynamic vlan under remote MAC authentication",
         {{kWlan + "accessControlMode", "2"}},
         kSec1 + "dynamic-vlan optional",
         "",
         {{kVap0 + "vlanType", "1"}}},
        {"dynamic vlan off",
         with(kRadiusAuth, {{kVap0 + "vlanType", "1"}}),
         kSec1 + "dynamic-vlan disable",
         "",
         {{kVap0 + "vlanType", "0"}}},
        {"vlan access control", {}, kSec1 + "vlan-access-control enable", "", {{kVap0 + "vlanAccessControl", "1"}}},
        {"vlan access control policy",
         {},
         kSec1 + "vlan-access-control-policy enable",
         "",
         {{kVap0 + "vlanAccessControlPolicy", "1"}}},
        {"separation on a plain model",
         {},
         kSec1 + "security-separation enable",
         "",
         {{kVap0 + "clientSeparation", "3"}}},
        {"second separation name, profile 2",
         {{kVap1 + "vapProfileStatus", "1"}},
         "config interface wlan 2.4GHz security-profile 2 security-separation-2 enable",
         "",
         {{kVap1 + "clientSeparation", "3"}, {kVap0 + "clientSeparation", "0"}}},
        {"multicast separation on KV530",
         {},
         kSec1 + "security-separation multicast",
         "",
         {{kVap0 + "clientSeparation", "2"}},
         Model::kv530},
        {"unicast separation on KV530",
         {},
         kSec1 + "security-separation unicast",
         "",
         {{kVap0 + "clientSeparation", "1"}},
         Model::kv530},
        {"status of a disabled profile",
         {},
         "config interface wlan 2.4GHz security-profile 2 status enable",
         "",
         {{kVap1 + "vapProfileStatus", "1"}}},
        {"status off", {}, kSec1 + "status disable", "", {{kVap0 + "vapProfileStatus", "0"}}},
        {"profile 8 on a plain model",
         {},
         "config interface wlan 2.4GHz security-profile 8 status enable",
         "",
         {{kVap7 + "vapProfileStatus", "1"}}},
        {"profile 7 on KV530",
         {},
         "config interface wlan 2.4GHz security-profile 7 status enable",
         "",
         {{"system:vapSettings:vapSettingTable:wlan0:vap6:vapProfileStatus", "1"}},
         Model::kv530},
    });
}

// Out-of-range vlan-id values print with a leading space, while unreadable numbers print without
// one. The dynamic-vlan refusal answers before its argument is looked at, and profile 2 is refused
// because it starts disabled.
TEST(SecurityProfile, RefusalsWriteNothing)
{
    const std::string p = kSec1;
    run_refusals(
        {}, {
                {p + "name " + std::string(33, 'n'), "name should be 1 to 32 characters \n"},
                {p + "ssid x", "string should be 2 to 32 characters\n"},
                {p + "ssid " + std::string(33, 's'), "string should be 2 to 32 characters\n"},
                {p + "hide-network-name on", "enter a valid option \n"},
                {p + "vlan-id 4095", " enter a valid value\n"},
                {p + "vlan-id 0", " enter a valid value\n"},
                {p + "vlan-id 99999999999", " enter a valid value\n"},
                {p + "vlan-id 12a", "enter a valid value\n"},
                {p + "vlan-id -1", "enter a valid value\n"},
                {p + "vlan-access-control on", "enter a valid value\n"},
                {p + "vlan-access-control-policy Enable", "enter a valid value\n"},
                {p + "security-separation multicast", "enter a valid option\n"},
                {p + "status on", "enter a valid option\n"},
                {p + "dynamic-vlan required", kDynamicVlan},
                {p + "dynamic-vlan ?", kDynamicVlan},
                {p + "dynamic-vlan", kDynamicVlan},
                {"config interface wlan 2.4GHz security-profile 2 name x",
                 "error: enable security-profile status before configuring parameter\n"},
                {"config interface wlan 2.4GHz security-profile 2 vlan-id 5",
                 "error: enable security-profile status before configuring parameter\n"},
                {kStation + "ssid uplink", "error: station-profile setting not allowed in other than client mode\n"},
            });
    // With RADIUS authentication the gate is passed, so a bad dynamic-vlan word reaches the option
    // check.
    run_refusals(kRadiusAuth, {{p + "dynamic-vlan maybe", "enter a valid option \n"}});
    // Dynamic VLAN on: the VLAN settings it replaces are refused, "?" included.
    run_refusals(with(kRadiusAuth, {{kVap0 + "vlanType", "2"}}),
                 {
                     {p + "vlan-id 5", "error: vlan-id can be set when dynamic vlan is disabled.\n"},
                     {p + "vlan-id ?", "error: vlan-id can be set when dynamic vlan is disabled.\n"},
                     {p + "vlan-access-control enable",
                      "error: vlan-access-control can be set when dynamic vlan is disabled.\n"},
                     {p + "vlan-access-control-policy enable",
                      "error: vlan-access-control-Policy can be set when dynamic vlan is disabled.\n"},
                 });
    // On KV530, profile 8's status cannot be switched, and separation words must match exactly, so
    // enabled is refused.
    run_refusals({},
                 {
                     {"config interface wlan 2.4GHz security-profile 8 status disable",
                      "This operation cannot be performed on this security-profile\n"},
                     {p + "security-separation enabled", "enter a valid option\n"},
                 },
                 Model::kv530);
}

// In client mode even bare commands such as hide-network-name and security-separation meet the
// mode refusal, and ssid gets the security-profile wording. Radio off and apMode 4 refuse status
// in either direction.
TEST(SecurityProfile, GatesInTheirOrder)
{
    const std::string p = kSec1;
    run_refusals(kClientMode, {
                                  {p + "name office", kClient},
                                  {p + "hide-network-name", kClient},
                                  {p + "vlan-id 5", kClient},
                                  {p + "dynamic-vlan disable", kClient},
                                  {p + "vlan-access-control enable", kClient},
                                  {p + "security-separation", kClient},
                                  {p + "status enable", kClient},
                                  {p + "ssid office", "error: security-profile setting not allowed in client mode\n"},
                              });
    run_refusals({{kWlan + "radioStatus", "0"}},
                 {
                     {p + "status enable", "error: enable radio-setting before configuring parameter\n"},
                     {p + "ssid office", "error: enable radio-setting before configuring parameter\n"},
                 });
    run_refusals({{kWlan + "apMode", "4"}, {kWlan + "channel", "6"}},
                 {
                     {p + "name office", "error: configuration not allowed for p2mp and p2p mode\n"},
                     {p + "status disable", "error: configuration not allowed for p2mp and p2p mode\n"},
                 });
}

// Separation answers a bare word and "?" alike with its option list; unicast and multicast appear
// in it only on KV530.
TEST(SecurityProfile, WithoutArgument)
{
    const std::string p = kSec1;
    run_refusals(
        {},
        {
            {p + "name", usage("Usage:config interface wlan 2.4GHz security-profile 1 name [string]")},
            {p + "ssid ?", usage("Usage:config interface wlan 2.4GHz security-profile 1 ssid [string]")},
            {p + "vlan-id", usage("Usage:config interface wlan 2.4GHz security-profile 1 vlan-id [1-4094]")},
            {p + "status ?", usage("Usage:config interface wlan 2.4GHz security-profile 1 status [enable|disable]")},
            {p + "security-separation", "options:\tdisable\tenable\n"},
            {p + "security-separation ?", "options:\tdisable\tenable\n"},
        });
    run_refusals({}, {{p + "security-separation", "options:\tdisable\tunicast\tmulticast\tenable\n"}}, Model::kv530);
}

// The model is read from usr/local/bin/printmd under the device root. With that file removed, two
// of the three commands print "Error in opening the file". Profile 7 still switches on, while
// profile 8 stays off.
TEST(SecurityProfile, ModelUnreadable)
{
    Device d;
    // unlink returns 0 only when the file existed and was removed, so the test stops unless the
    // model file is really gone.
    ASSERT_EQ(::unlink(d.root().file("usr/local/bin/printmd").c_str()), 0);
    const std::string before = d.saved();
    EXPECT_EQ(d.run(kSec1 + "security-separation enable\n"
                            "config interface wlan 2.4GHz security-profile 8 status enable\n"
                            "config interface wlan 2.4GHz security-profile 7 status enable\n"),
              "Error in opening the file\nError in opening the file\n");
    EXPECT_EQ(d.get("system:vapSettings:vapSettingTable:wlan0:vap6:vapProfileStatus"), "1");
    EXPECT_EQ(d.get(kVap7 + "vapProfileStatus"), "0");
}

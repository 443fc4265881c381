// Authentication, encryption and keys of the security and station profiles
// end to end: what each command stores, what it refuses and says, and that
// secrets reach the store sealed and never the terminal or the log.
#include <gtest/gtest.h>

#include "sec_device.h"
#include "wepkey.h"

using namespace sectest;

namespace {

// Setting a primary RADIUS address is what lets the RADIUS authentication words through:
// MainPathsStoreTheirCodes seeds it for wpa2, wpaORwpa2 and 802dot1x, and RefusalsWriteNothing
// leaves it unset to reach the RADIUS refusal.
const std::string kRadius = "system:info802dot1x:authinfo:priRadIpAddr";
// Printed for any station-profile command while the radio is not in client mode; client mode is
// apMode 5, which is what kClientMode seeds.
const std::string kNoSta = "error: station-profile setting not allowed in other than client mode\n";
// The mirror of kNoSta: printed for security-profile commands typed while apMode is 5.
const std::string kNoVap = "error: security-profile setting not allowed in client mode\n";

// Plain substring search, used to show that no clear secret, nor a fragment of one, turns up
// anywhere in the saved configuration or the log.
bool contains(const std::string& hay, const std::string& needle)
{
    return hay.find(needle) != std::string::npos;
}

}  // namespace

TEST(SecurityKeys, MainPathsStoreTheirCodes)
{
    // Rows worth noting: wpapsk over a stored aes code 4 leaves tkip code 2. The dynamic VLAN row
    // may leave RADIUS for wpa2psk because accessControlMode 2 still carries the VLAN, unlike the
    // refused case in GatesRefuseBeforeTheArgument. Profile 3 writes vap2 while vap0 still reads
    // 4. Station authentication in client mode writes 32 into both sta0 and vap0.
    run_cases({
        {"wpapsk resets an aes encryption to tkip",
         {{kVap0 + "encryption", "4"}},
         kSec1 + "authentication wpapsk",
         "",
         {{kVap0 + "authenticationType", "16"}, {kVap0 + "encryption", "2"}}},
        {"open",
         {},
         kSec1 + "authentication open",
         "",
         {{kVap0 + "authenticationType", "0"}, {kVap0 + "encryption", "0"}}},
        {"shared is WEP authentication",
         {},
         kSec1 + "authentication shared",
         "",
         {{kVap0 + "authenticationType", "1"}, {kVap0 + "encryption", "1"}}},
        {"wpa2 with a RADIUS server",
         {{kRadius, "10.0.0.5"}},
         kSec1 + "authentication wpa2",
         "",
         {{kVap0 + "authenticationType", "8"}, {kVap0 + "encryption", "4"}}},
        {"wpaORwpa2 with a RADIUS server",
         {{kRadius, "10.0.0.5"}},
         kSec1 + "authentication wpaORwpa2",
         "",
         {{kVap0 + "authenticationType", "12"}, {kVap0 + "encryption", "6"}}},
        {"802dot1x leaves no encryption",
         {{kRadius, "10.0.0.5"}},
         kSec1 + "authentication 802dot1x",
         "",
         {{kVap0 + "authenticationType", "2"}, {kVap0 + "encryption", "0"}}},
        {"wpapskORwpa2psk",
         {},
         kSec1 + "authentication wpapskORwpa2psk",
         "",
         {{kVap0 + "authenticationType", "48"}, {kVap0 + "encryption", "6"}}},
        {"dynamic VLAN carried by remote MAC authentication",
         {{kVap0 + "authenticationType", "2"},
          {kRadius, "10.0.0.5"},
          {kWlan + "accessControlMode", "2"},
          {kVap0 + "vlanType", "1"}},
         kSec1 + "authentication wpa2psk",
         "",
         {{kVap0 + "authenticationType", "32"}}},
        {"profile 3 uses vap2",
         {{"system:vapSettings:vapSettingTable:wlan0:vap2:vapProfileStatus", "1"}},
         "config interface wlan 2.4GHz security-profile 3 encryption tkipORaes",
         "",
         {{"system:vapSettings:vapSettingTable:wlan0:vap2:encryption", "6"}, {kVap0 + "encryption", "4"}}},
        {"encryption none", {}, kSec1 + "encryption none", "", {{kVap0 + "encryption", "0"}}},
        {"key index as typed", {}, kSec1 + "keyno 3", "", {{kVap0 + "wepKeyNo", "3"}}},
        {"station authentication in client mode",
         kClientMode,
         kStation + "authentication wpa2psk",
         "",
         {{kSta + "authenticationType", "32"}, {kSta + "encryption", "4"}, {kVap0 + "authenticationType", "32"}}},
        {"station encryption in client mode",
         kClientMode,
         kStation + "encryption wep",
         "",
         {{kSta + "encryption", "1"}}},
        {"station key index in client mode", kClientMode, kStation + "keyno 4", "", {{kSta + "wepKeyNo", "4"}}},
    });
}

// Words are case sensitive, so WPAPSK is refused, and wep is no authentication word. Numbers
// outside 1 to 4, including one far past any int, print valid number, while stray letters print
// valid value. With the default key type, key1 wants 10 hex digits. wepkeytype 128 is a valid word
// but is refused because no pass phrase is stored yet.
TEST(SecurityKeys, RefusalsWriteNothing)
{
    const std::string p = kSec1;
    // The empty setup is the device's defaults: not client mode, radio on, profile 1 enabled and
    // profile 2 disabled. That is why the profile 2 line meets the status gate.
    run_refusals(
        {},
        {
            {p + "authentication wep", "enter a valid option\n"},
            {p + "authentication WPAPSK", "enter a valid option\n"},
            {p + "encryption wpa", "enter a valid option\n"},
            {p + "wepkeytype hex64", "enter a valid option\n"},
            {p + "wepkeytype 128", "weppasspharse is not set\n"},
            {p + "keyno 0", "enter a valid number\n"},
            {p + "keyno 5", "enter a valid number\n"},
            {p + "keyno 99999999999", "enter a valid number\n"},
            {p + "keyno 2x", "enter a valid value\n"},
            {p + "keyno x2", "enter a valid value\n"},
            {p + "presharedkey 1234567", "string should be 8 to 63 characters\n"},
            {p + "presharedkey " + std::string(64, 'k'), "string should be 8 to 63 characters\n"},
            {p + "wep-pass-phrase " + std::string(40, 'w'), "string should be 1 to 39 characters\n"},
            {p + "key1 012345678g", "Non hexa decimal values not allowed\n"},
            {p + "key1 0123456789abcdef0123456789", "string should be 10 characters\n"},
            {p + "key4 012345678", "string should be 10 characters\n"},
            {p + "authentication 802dot1x",
             "error: configure radius parameter before setting authentication type to 802dot1x/wpa/wpa2/wpaORwpa2\n"},
            {"config interface wlan 2.4GHz security-profile 2 keyno 1",
             "error: enable security-profile status before configuring parameter\n"},
            {kStation + "keyno 1", kNoSta},
            {kStation + "authentication open", kNoSta},
            {kStation + "encryption aes", kNoSta},
            {kStation + "presharedkey 12345678", kNoSta},
        });
}

// A key one digit too long is refused with the length for the stored type, and then the exact
// length is stored. For type 128, a 27 character key prints "string should be 26 characters", and
// then the 26 a's are sealed into wepKey3.
TEST(SecurityKeys, LengthFollowsTheStoredKeyType)
{
    for (const auto& [type, digits] : {std::pair{"64", 10}, {"128", 26}, {"152", 32}}) {
        SCOPED_TRACE(type);
        // A fresh device for each type, so wepKey3 holds only this round's key.
        Device d;
        // Encryption 1 is seeded because key commands are refused under encryption none.
        d.put({{kVap0 + "encryption", "1"}, {kVap0 + "wepKeyType", type}});
        const std::string key(static_cast<std::size_t>(digits), 'a');
        // Both lines run in one call, so out holding exactly one message shows that the second,
        // right-length line printed nothing.
        const std::string out = d.run(kSec1 + "key3 " + key + "0\n" + kSec1 + "key3 " + key + "\n");
        EXPECT_EQ(out, "string should be " + std::to_string(digits) + " characters\n");
        EXPECT_EQ(d.secret(kVap0 + "wepKey3"), key);
    }
}

// Each gate is hit with a missing or valid argument, showing it answers before the argument is
// read. With the radio off, the station keyno line gets the radio message rather than kNoSta, so
// the radio gate stands before the client mode gate.
TEST(SecurityKeys, GatesRefuseBeforeTheArgument)
{
    const std::string p = kSec1;
    run_refusals({{kWlan + "apMode", "1"}},
                 {
                     {p + "authentication", "error: configuration not allowed for p2mp and p2p mode\n"},
                     {p + "key1 0123456789", "error: configuration not allowed for p2mp and p2p mode\n"},
                 });
    // apMode 4 draws the same p2mp and p2p refusal as apMode 1.
    run_refusals({{kWlan + "apMode", "4"}},
                 {{p + "keyno 1", "error: configuration not allowed for p2mp and p2p mode\n"}});
    run_refusals({{kWlan + "radioStatus", "0"}},
                 {
                     {p + "encryption aes", "error: enable radio-setting before configuring parameter\n"},
                     {kStation + "keyno 1", "error: enable radio-setting before configuring parameter\n"},
                 });
    // No encryption: the key commands are refused, the rest go on.
    run_refusals(
        {{kVap0 + "encryption", "0"}},
        {
            {p + "key1 0123456789", "error: key1 configuration not allowed for encryption-type none\n"},
            {p + "key3 0123456789", "error: key3 configuration not allowed for encryption-type none\n"},
            {p + "wepkeytype 64", "error: wepkeytype configuration not allowed for encryption-type none\n"},
            {p + "wep-pass-phrase secret",
             "error: wep-pass-phrase configuration not allowed for encryption-type none\n"},
            {p + "presharedkey 12345678", "error: presharedkey configuration not allowed for encryption-type none\n"},
        });
    // Dynamic VLAN needs RADIUS: leaving it for a PSK is refused.
    run_refusals(
        {{kVap0 + "authenticationType", "2"}, {kRadius, "10.0.0.5"}, {kVap0 + "vlanType", "2"}},
        {
            {p + "authentication wpapsk",
             "error: configure radius parameter not allowed when dynamic vlan is enabled\n"},
            {p + "authentication open", "error: configure radius parameter not allowed when dynamic vlan is enabled\n"},
        });
}

// Station authentication wpa and wpapskORwpa2psk print nothing yet store nothing. Client mode
// lists only four authentication words. tkipORaes is refused aloud, and wepkeytype still needs a
// stored pass phrase.
TEST(SecurityKeys, ClientModeTakesOnlyTheStationProfile)
{
    Settings client = kClientMode;
    // Station wep encryption keeps the encryption-none gate from answering before the checks under
    // test.
    client.push_back({kSta + "encryption", "1"});
    run_refusals(
        client, {
                    {kStation + "authentication wpa", ""},
                    {kStation + "authentication wpapskORwpa2psk", ""},
                    {kStation + "encryption tkipORaes", "encryption type \"tkipORaes\" not supported in client mode\n"},
                    {kSec1 + "keyno 2", kNoVap},
                    {kSec1 + "authentication open", kNoVap},
                    {kStation + "wepkeytype 64", "weppasspharse is not set\n"},
                });
    // The station follows security profile 1's status, except for the key type.
    client.push_back({kVap0 + "vapProfileStatus", "0"});
    // With profile 1 disabled, station keyno meets the status gate, while station wepkeytype still
    // reaches its pass phrase check.
    run_refusals(client,
                 {
                     {kStation + "keyno 2", "error: enable security-profile status before configuring parameter\n"},
                     {kStation + "wepkeytype 64", "weppasspharse is not set\n"},
                 });
}

// A bare word prints the accepted words separated by tabs, while "?" prints the usage text
// instead. The key2 line shows that a bare key command falls back to usage.
TEST(SecurityKeys, WithoutArgumentListsOrUsage)
{
    const std::string p = kSec1;
    const std::string auth_usage = usage(
        "Usage:config interface wlan 2.4GHz security-profile 1  authentication [open | wep | wpa | 802dot1x | wpa2 | "
        "wpaORwpa2 | wpapsk | wpa2psk | wpapskORwpa2psk]");
    run_refusals(
        {},
        {
            {p + "authentication",
             "\topen\tshared\t802dot1x\twpa\twpa2\twpaORwpa2\n\twpapsk\twpa2psk\twpapskORwpa2psk\n"},
            {p + "authentication ?", auth_usage},
            {p + "encryption", "\tnone\twep\ttkip\taes\ttkipORaes\n"},
            {p + "encryption ?", usage("Usage:config interface wlan 2.4GHz security-profile 1 encryption [type]")},
            {p + "wepkeytype", "\t64\t128\t152\n"},
            {p + "wepkeytype ?",
             usage("Usage:config interface wlan 2.4GHz security-profile 1 wepkeytype [hex64|hex128|hex152]")},
            {p + "key2", usage("Usage:config interface wlan 2.4GHz security-profile 1 key2 [keystring]")},
            {p + "key2 ?", usage("Usage:config interface wlan 2.4GHz security-profile 1 key2 [keystring]")},
            {p + "keyno ?", usage("Usage:config interface wlan 2.4GHz security-profile 1 keyno [1/2/3/4]")},
            {p + "wep-pass-phrase",
             usage("Usage:config interface wlan 2.4GHz security-profile 1 wep-pass-phrase[passstring]")},
            {p + "presharedkey ?", usage("Usage:config interface wlan 2.4GHz security-profile 1 presharedkey[string]")},
        });
    // In client mode the station lists drop the RADIUS and mixed words, matching what
    // ClientModeTakesOnlyTheStationProfile finds ignored or refused.
    run_refusals(kClientMode, {
                                  {kStation + "authentication", "\topen\tshared\twpapsk\twpa2psk\n"},
                                  {kStation + "encryption", "\tnone\twep\ttkip\taes\n"},
                              });
}

// Type 64 generation puts four different keys into the four slots. Types 152 here and 128 in
// StationKeysInClientMode put the first generated key into all four slots.
TEST(SecurityKeys, PassPhraseStoresSealedTextAndGeneratedKeys)
{
    Device d;
    // Wep encryption, so the pass phrase is not refused under encryption none.
    d.put({{kVap0 + "encryption", "1"}});
    const std::string phrase = "open sesame";
    // out accumulates every command's output, so each later EXPECT_EQ against "" checks that all
    // commands so far printed nothing.
    std::string out = d.run(kSec1 + "wep-pass-phrase " + phrase + "\n");
    EXPECT_EQ(out, "");
    // Stored: the entity form, escaped, then sealed.
    EXPECT_EQ(d.secret(kVap0 + "wepPassPhrase"), "open&nbsp;sesame");
    // wepkeygen yields an optional set of four keys; ASSERT_TRUE stops the test before the
    // dereferences below if it yields none.
    auto keys64 = wepkey::wepkeygen("64", phrase);
    ASSERT_TRUE(keys64);
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(d.secret(kVap0 + "wepKey" + std::to_string(k)), (*keys64)[k - 1]) << k;
    // The first two keys differ, so swapping two slots would fail the per-slot check above.
    EXPECT_NE((*keys64)[0], (*keys64)[1]);

    // A new key type regenerates all four keys from the stored pass phrase.
    out += d.run(kSec1 + "wepkeytype 152\n");
    EXPECT_EQ(out, "");
    EXPECT_EQ(d.get(kVap0 + "wepKeyType"), "152");
    auto keys152 = wepkey::wepkeygen("152", phrase);
    ASSERT_TRUE(keys152);
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(d.secret(kVap0 + "wepKey" + std::to_string(k)), (*keys152)[0]) << k;

    // A typed key replaces one key as typed, letters in either case.
    out += d.run(kSec1 + "key2 0123456789ABCDEF0123456789abcdef\n");
    EXPECT_EQ(out, "");
    EXPECT_EQ(d.secret(kVap0 + "wepKey2"), "0123456789ABCDEF0123456789abcdef");
    // Only key2 changes; key1 keeps its generated value.
    EXPECT_EQ(d.secret(kVap0 + "wepKey1"), (*keys152)[0]);

    // The saved configuration and the log are searched for the phrase, a fragment of it, both
    // generated first keys and the typed key.
    const std::string config = d.saved() + d.log();
    for (const std::string& clear :
         {phrase, std::string("sesame"), (*keys64)[0], (*keys152)[0], std::string("0123456789ABCDEF0123456789abcdef")})
        EXPECT_FALSE(contains(config, clear)) << clear;
}

// Entity form turns each space into &nbsp; and each double quote into &quot;, and gives a colon a
// backslash, before sealing. 63 characters is the longest key accepted.
TEST(SecurityKeys, PreSharedKeyIsSealedInEntityForm)
{
    struct Case {
        std::string typed;
        std::string stored;  // what the seal holds
    } cases[] = {
        {"12345678", "12345678"},
        {"pass:word  with \"quotes\"", "pass\\:word&nbsp;&nbsp;with&nbsp;&quot;quotes&quot;"},
        {std::string(63, 'z'), std::string(63, 'z')},
    };
    // A fresh device per case, so each stored key comes only from its own case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Device d;
        EXPECT_EQ(d.run(kSec1 + "presharedkey " + c.typed + "\n"), "");
        EXPECT_EQ(d.secret(kVap0 + "presharedKey"), c.stored);
        // The typed text, not its entity form, must be absent from the saved configuration and the
        // log.
        EXPECT_FALSE(contains(d.saved() + d.log(), c.typed));
    }
    Device d;
    // In client mode with station encryption 2, the station takes a pre-shared key, stored in sta0
    // in the same entity form.
    d.put({{kWlan + "apMode", "5"}, {kSta + "encryption", "2"}});
    EXPECT_EQ(d.run(kStation + "presharedkey station secret\n"), "");
    EXPECT_EQ(d.secret(kSta + "presharedKey"), "station&nbsp;secret");
}

TEST(SecurityKeys, StationKeysInClientMode)
{
    Device d;
    // Client mode with station wep encryption and security profile 1 disabled.
    d.put({{kWlan + "apMode", "5"}, {kSta + "encryption", "1"}, {kVap0 + "vapProfileStatus", "0"}});
    // The station's key type does not wait for security profile 1; its pass
    // phrase does.
    EXPECT_EQ(d.run(kStation + "wep-pass-phrase uplink\n"),
              "error: enable security-profile status before configuring parameter\n");
    // Enabling profile 1 lets the station pass phrase through.
    d.put({{kVap0 + "vapProfileStatus", "1"}});
    EXPECT_EQ(d.run(kStation + "wep-pass-phrase uplink\n"), "");
    d.put({{kVap0 + "vapProfileStatus", "0"}});
    // With profile 1 disabled again, the station wepkeytype still succeeds and regenerates the
    // station keys from the stored phrase.
    EXPECT_EQ(d.run(kStation + "wepkeytype 128\n"), "");
    EXPECT_EQ(d.get(kSta + "wepKeyType"), "128");
    // A phrase with no spaces or quotes is stored unchanged.
    EXPECT_EQ(d.secret(kSta + "wepPassPhrase"), "uplink");
    const auto keys = wepkey::wepkeygen("128", "uplink");
    ASSERT_TRUE(keys);
    // Type 128 puts the first generated key in all four station slots.
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(d.secret(kSta + "wepKey" + std::to_string(k)), (*keys)[0]) << k;
    // vap0 keeps its default type 64, so the station key type command wrote only the station
    // record.
    EXPECT_EQ(d.get(kVap0 + "wepKeyType"), "64");
    // Typed keys are checked against the station's own key type.
    d.put({{kVap0 + "vapProfileStatus", "1"}});
    // Profile 1 is re-enabled so the key command passes its status gate. A 10 digit key fits
    // vap0's type 64, but the station's 128 wants 26.
    EXPECT_EQ(d.run(kStation + "key1 0123456789\n"), "string should be 26 characters\n");
}

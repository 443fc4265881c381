// Wireless-bridge profiles and the station's MAC clone end to end: the
// operation modes that allow them, what they store, the address checks in
// their order, and the bridge secrets sealed.
#include <gtest/gtest.h>

#include <cctype>

#include "sec_device.h"
#include "wepkey.h"

using namespace sectest;

namespace {

// Bridge profile numbers map to table rows one lower: profile 3 commands store under wds2, as
// profile 1 commands store under wds0.
const std::string kWds2 = "system:wdsSettings:wdsSettingTable:wlan0:wds2:";
const std::string kBridge2 = "config interface wlan 2.4GHz wireless-bridge security-profile 2 ";
const std::string kBridge3 = "config interface wlan 2.4GHz wireless-bridge security-profile 3 ";
// Operation mode 4 with channel 6 is the setting in which all three bridge profiles are accepted;
// most bridge cases below start from it.
const Settings kP2mp = {{kWlan + "channel", "6"}, {kWlan + "apMode", "4"}};
// Outputs are compared byte for byte, so the differing case, spacing and punctuation of these
// messages are part of what is checked.
const std::string kNotAp = "error: configuration not allowed for access-point-mode \"AP\" and \"client\"\n";
// Modes 1 and 2 accept only bridge profile 1; profiles 2 and 3 get this message.
const std::string kOnlyOne = "error: only security-profile 1 is available for wds in p2p and p2p-ap mode\n";
const std::string kNotClient = "ERROR: parameter setting is not allowed in other than Client mode\n";
const std::string kBadMac = "error:enter valid mac address\n";
const std::string kBroadcast = "error:Broadcast MAC address are not allowed,enter valid mac address\n";
const std::string kMulticast = "error:multicast mac address not allowed\n";

// Turns the dashed form the device reports into the colon form the shell accepts, folding letters
// to one case: "aa-BB-0f-..." becomes "AA:BB:0F:..." with upper set. Digits pass through toupper
// and tolower unchanged.
std::string colon_form(std::string mac, bool upper)
{
    for (char& c : mac)
        c = c == '-' ? ':' : static_cast<char>(upper ? std::toupper(c) : std::tolower(c));
    return mac;
}

}  // namespace

// The remote MAC keeps the case it was typed in and only has its colons turned into dashes, unlike
// the MAC-clone address below, which is upper-cased. Each space of the profile name is stored as
// "&nbsp;". Choosing an authentication also sets the matching encryption: wpapsk gives 2/2,
// wpa2psk 4/4, and open resets both to 0 even from tkip.
TEST(WirelessBridge, MainPathsStoreTheirValues)
{
    run_cases({
        {"name in entity form, bridge 3 in p2mp",
         kP2mp,
         kBridge3 + "name link  a",
         "",
         {{kWds2 + "wdsProfileName", "link&nbsp;&nbsp;a"}}},
        {"status of bridge 1 in p2p",
         {{kWlan + "channel", "6"}, {kWlan + "apMode", "1"}},
         kBridge1 + "status enable",
         "",
         {{kWds0 + "wdsProfileStatus", "1"}}},
        {"bridge 1 in p2p-ap",
         {{kWlan + "channel", "6"}, {kWlan + "apMode", "2"}},
         kBridge1 + "encryption wep",
         "",
         {{kWds0 + "wdsEncryption", "1"}}},
        {"all bridges in p2mp-ap",
         {{kWlan + "channel", "6"}, {kWlan + "apMode", "3"}},
         kBridge3 + "encryption aes",
         "",
         {{kWds2 + "wdsEncryption", "4"}}},
        {"wpapsk brings tkip",
         kP2mp,
         kBridge1 + "authentication wpapsk",
         "",
         {{kWds0 + "wdsAuthenticationtype", "2"}, {kWds0 + "wdsEncryption", "2"}}},
        {"wpa2psk brings aes",
         kP2mp,
         kBridge1 + "authentication wpa2psk",
         "",
         {{kWds0 + "wdsAuthenticationtype", "4"}, {kWds0 + "wdsEncryption", "4"}}},
        {"open brings none",
         {{kWlan + "channel", "6"},
          {kWlan + "apMode", "4"},
          {kWds0 + "wdsEncryption", "2"},
          {kWds0 + "wdsAuthenticationtype", "2"}},
         kBridge1 + "authentication open",
         "",
         {{kWds0 + "wdsAuthenticationtype", "0"}, {kWds0 + "wdsEncryption", "0"}}},
        {"remote mac keeps its case",
         kP2mp,
         kBridge1 + "remote-mac aa:bb:cc:dd:ee:0f",
         "",
         {{kWds0 + "remoteMacAddress", "aa-bb-cc-dd-ee-0f"}}},
        {"remote mac in capitals",
         kP2mp,
         kBridge1 + "remote-mac AA:BB:cc:DD:EE:0F",
         "",
         {{kWds0 + "remoteMacAddress", "AA-BB-cc-DD-EE-0F"}}},
    });
}

// The address checks run in a fixed order, visible in the messages: a dashed address fails the
// form check with "enter a valid value" before any MAC check, all-zero and all-ones both count as
// broadcast, and 01:00:5e:… is caught as multicast. Key type 128 is refused while no pass phrase
// is set.
TEST(WirelessBridge, RefusalsWriteNothing)
{
    const std::string b = kBridge1;
    run_refusals(kP2mp,
                 {
                     {b + "name " + std::string(33, 'n'), "string should 1 to 32 characters\n"},
                     {b + "status on", "enter a valid option\n"},
                     {b + "authentication wpa", "enter a valid option\n"},
                     {b + "encryption tkipORaes", "enter a valid option\n"},
                     {b + "wepkeytype 256", "enter a valid option\n"},
                     {b + "wepkeytype 128", "wdsweppasspharse is not set\n"},
                     {b + "wepkey " + std::string(40, 'a'), "string should be less than 40 characters\n"},
                     {b + "wepkey 0123456789g", "Non hexa decimal values not allowed\n"},
                     {b + "wep-pass-phrase " + std::string(40, 'p'), "string should be 0 to 39 characters\n"},
                     {b + "presharedkey 1234567", "string should be 8 to 63 characters\n"},
                     {b + "presharedkey " + std::string(64, 'k'), "string should be 8 to 63 characters\n"},
                     {b + "remote-mac aa:bb:cc:dd:ee", kBadMac},
                     {b + "remote-mac aa-bb-cc-dd-ee-ff", "enter a valid value\n"},
                     {b + "remote-mac 00:00:00:00:00:00", kBroadcast},
                     {b + "remote-mac FF:ff:FF:ff:FF:ff", kBroadcast},
                     {b + "remote-mac aa:bb:cc:dd:ee:fg", kBadMac},
                     {b + "remote-mac aaa:bb:cc:dd:e:ff", kBadMac},
                     {b + "remote-mac 01:00:5e:00:00:01", kMulticast},
                     {b + "remote-mac ?", usage("Usage:config interface wlan 2.4GHz wireless-bridge security-profile 1 "
                                                "remote-mac [mac-address]")},
                 });
}

// The device's own wireless address is refused as a remote, whatever the case of its letters, and
// the refusal leaves the saved file unchanged.
TEST(WirelessBridge, OwnAddressIsNoRemote)
{
    Device d;
    d.put(kP2mp);
    const std::string own = d.get("system:monitor:macAddress:wlan0");
    // The dashed form "xx-xx-xx-xx-xx-xx" has 17 characters; stopping here keeps colon_form from
    // being fed some other format.
    ASSERT_EQ(own.size(), 17u);
    const std::string refusal =
        "ERROR: AP's mac-address is not allowed as remote mac-address in wireless-bridging settings.\n";
    const std::string before = d.saved();
    // Both lines go in one run, so the output must hold the refusal twice, once for the lower-case
    // and once for the upper-case form.
    EXPECT_EQ(d.run(kBridge1 + "remote-mac " + colon_form(own, false) + "\n" + kBridge1 + "remote-mac " +
                    colon_form(own, true) + "\n"),
              refusal + refusal);
    EXPECT_EQ(d.saved(), before);
}

// Modes 0 and 5 refuse every bridge command, each with its own message; modes 1 and 2 refuse
// profiles other than 1; with the radio off, mode 4 refuses with the radio message.
TEST(WirelessBridge, OperationModeGate)
{
    // The loop variable is a std::string, so mode == "5" compares text rather than pointers.
    for (const std::string mode : {"0", "5"}) {
        SCOPED_TRACE(mode);
        const std::string out = mode == "5" ? "error: parameter setting not allowed in client mode\n" : kNotAp;
        run_refusals({{kWlan + "apMode", mode}}, {
                                                     {kBridge1 + "status enable", out},
                                                     {kBridge1 + "authentication", out},
                                                     {kBridge3 + "name x", out},
                                                 });
    }
    for (const std::string mode : {"1", "2"}) {
        SCOPED_TRACE(mode);
        run_refusals({{kWlan + "channel", "6"}, {kWlan + "apMode", mode}},
                     {
                         {kBridge2 + "status enable", kOnlyOne},
                         {kBridge3 + "remote-mac aa:bb:cc:dd:ee:0f", kOnlyOne},
                     });
    }
    run_refusals({{kWlan + "channel", "6"}, {kWlan + "apMode", "4"}, {kWlan + "radioStatus", "0"}},
                 {{kBridge1 + "status enable", "error: enable radio-setting before configuring parameter\n"}});
}

// Without an argument, authentication, encryption and wepkeytype list their choices tab-separated,
// while name, wep-pass-phrase and status print usage; "?" always asks for usage.
TEST(WirelessBridge, WithoutArgument)
{
    const std::string b = kBridge1;
    const std::string path = "Usage:config interface wlan 2.4GHz wireless-bridge security-profile 1 ";
    run_refusals(kP2mp, {
                            {b + "authentication", "\topen\twpapsk\twpa2psk\n"},
                            {b + "authentication ?", usage(path + "authentication [open|wpapsk|wpa2psk]")},
                            {b + "encryption", "\tnone\twep\ttkip\taes\n"},
                            {b + "wepkeytype", "\t64\t128\t152\n"},
                            {b + "wepkeytype ?", usage(path + "wepkeytype [keytype]")},
                            {b + "name", usage(path + "name [string]")},
                            {b + "wep-pass-phrase", usage(path + "wep-pass-phrase [string]")},
                            {b + "wepkey ?", usage(path + "wepkey [keystring]")},
                            {b + "status", usage(path + "status [enable|disable]")},
                        });
}

// Secrets are read back through d.secret, not d.get. Setting a pass phrase regenerates the WEP key
// for the current key type, and changing the key type regenerates it again from the same phrase.
// None of these commands prints anything.
TEST(WirelessBridge, SecretsAreSealed)
{
    Device d;
    d.put(kP2mp);
    const std::string key = std::string(39, 'C');
    const std::string phrase = "bridge phrase";
    std::string out = d.run(kBridge1 + "wepkey " + key + "\n" + kBridge1 + "presharedkey link: secret\n");
    EXPECT_EQ(d.secret(kWds0 + "wdsWepKey"), key);
    // A colon in a stored secret is escaped with a backslash and each space becomes "&nbsp;".
    EXPECT_EQ(d.secret(kWds0 + "wdsPresharedkey"), "link\\:&nbsp;secret");

    out += d.run(kBridge1 + "wep-pass-phrase " + phrase + "\n");
    EXPECT_EQ(d.secret(kWds0 + "wdsWepPassPhrase"), "bridge&nbsp;phrase");
    // The first phrase yields a 64-bit key; a generator failure gives "?", which cannot equal a
    // stored key.
    EXPECT_EQ(d.secret(kWds0 + "wdsWepKey"), wepkey::wdswepkeygen("64", phrase).value_or("?"));

    out += d.run(kBridge1 + "wepkeytype 128\n");
    EXPECT_EQ(d.get(kWds0 + "wdsWepKeyType"), "128");
    const std::string key128 = wepkey::wdswepkeygen("128", phrase).value_or("?");
    EXPECT_EQ(d.secret(kWds0 + "wdsWepKey"), key128);
    EXPECT_EQ(out, "");
    // Neither the saved file nor the log may contain any secret in clear text; "secret" is the
    // word inside the preshared key.
    const std::string kept = d.saved() + d.log();
    for (const std::string& clear : {key, phrase, std::string("secret"), key128})
        EXPECT_EQ(kept.find(clear), std::string::npos) << clear;
}

// MAC-clone addresses are stored upper-cased with dashes. The all-zero address is accepted while
// cloning is off, enabling needs an address already stored, and the status can be set even with
// the radio off.
TEST(MacClone, StoresTheAddressAndStatus)
{
    const Settings client = kClientMode;
    Settings cloned = kClientMode;
    // Adds a stored address and cloning on, so the disable case starts from a real enabled state.
    cloned.insert(cloned.end(), {{kSta + "macCloneAddr", "AA-BB-CC-DD-EE-0F"}, {kSta + "macClone", "1"}});
    run_cases({
        {"address upper-cased",
         client,
         kStation + "maccloneaddress aa:bb:cc:dd:ee:0f",
         "",
         {{kSta + "macCloneAddr", "AA-BB-CC-DD-EE-0F"}}},
        {"zero address while cloning is off",
         {{kWlan + "apMode", "5"}, {kSta + "macCloneAddr", "AA-BB-CC-DD-EE-0F"}},
         kStation + "maccloneaddress 00:00:00:00:00:00",
         "",
         {{kSta + "macCloneAddr", "00-00-00-00-00-00"}}},
        {"enable with an address",
         {{kWlan + "apMode", "5"}, {kSta + "macCloneAddr", "AA-BB-CC-DD-EE-0F"}},
         kStation + "macclone enable",
         "",
         {{kSta + "macClone", "1"}}},
        {"disable", cloned, kStation + "macclone disable", "", {{kSta + "macClone", "0"}}},
        {"no radio gate for the status",
         {{kWlan + "apMode", "5"}, {kWlan + "radioStatus", "0"}},
         kStation + "macclone disable",
         "",
         {{kSta + "macClone", "0"}}},
    });
}

// Modes 0, 1 and 3 refuse both station commands with the client-mode message.
TEST(MacClone, RefusalsWriteNothing)
{
    for (const std::string mode : {"0", "1", "3"})
        run_refusals({{kWlan + "channel", "6"}, {kWlan + "apMode", mode}},
                     {
                         {kStation + "macclone enable", kNotClient},
                         {kStation + "maccloneaddress aa:bb:cc:dd:ee:0f", kNotClient},
                     });
    // In client mode without a stored address, enabling is refused with a message naming the
    // all-zero address. "maccloneaddress ?" is taken as an address and fails the MAC check instead
    // of printing usage. A first octet of 03 has its low bit set and so counts as multicast.
    run_refusals(
        kClientMode,
        {
            {kStation + "macclone enable",
             "Error: macclone-address \"00:00:00:00:00:00\" is invalid,set macclone-address\n       to a valid mac "
             "address before enabling macclone status.\n"},
            {kStation + "macclone on", "enter a valid option \n"},
            {kStation + "macclone",
             usage("Usage:config interface wlan 2.4GHz station-profile 1 macclone [enable|disable]")},
            {kStation + "macclone ?",
             usage("Usage:config interface wlan 2.4GHz station-profile 1 macclone [enable|disable]")},
            {kStation + "maccloneaddress",
             usage("Usage:config interface wlan 2.4GHz station-profile 1 maccloneaddress [macaddress]")},
            {kStation + "maccloneaddress ?", kBadMac},
            {kStation + "maccloneaddress aa:bb:cc:dd:ee:0", kBadMac},
            {kStation + "maccloneaddress aa-bb-cc-dd-ee-0f", "enter a valid mac address\n"},
            {kStation + "maccloneaddress fF:ff:FF:ff:ff:ff", kBroadcast},
            {kStation + "maccloneaddress aa:bb:cc:dd:ee:0g", kBadMac},
            {kStation + "maccloneaddress 03:bb:cc:dd:ee:0f", kMulticast},
        });
    // The all-zero address is refused while cloning is on, the counterpart of the accepted case
    // with cloning off.
    run_refusals({{kWlan + "apMode", "5"}, {kSta + "macCloneAddr", "AA-BB-CC-DD-EE-0F"}, {kSta + "macClone", "1"}},
                 {
                     {kStation + "maccloneaddress 00:00:00:00:00:00",
                      "error: \"00:00:00:00:00:00\" is invalid MAC address,enter valid mac address.\n"},
                 });
    // Unlike the clone status, the address is gated on the radio being enabled.
    run_refusals({{kWlan + "apMode", "5"}, {kWlan + "radioStatus", "0"}},
                 {
                     {kStation + "maccloneaddress aa:bb:cc:dd:ee:0f",
                      "error: enable radio-setting before configuring parameter\n"},
                 });
}

// The radio tuning commands through the real shell and daemon: every
// member's main path and bounds, its refusals, what it prints without an
// argument, and the gates in front of it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "family_device.h"

using namespace families;

namespace {

// Every command line starts with this prefix. It ends in a blank, so the member name and its
// argument can be appended directly.
const std::string kIf = "config interface wlan 2.4GHz ";
const std::string kClientRefused = "error: parameter setting not allowed in client mode\n";
// Refusal texts are compared whole, spelling and spacing included, so each must match the shell's
// output character for character.
const std::string kRadioOff = "error: enable radio-setting before configuring parameter\n";
const std::string kLegacy = "error: parameter setting not allowed in legacy mode(11b,11bg,11a)\n";
const std::string kBadOption = "enter a valid option\n";
const std::string kBadValue = "enter a valid value\n";
const std::string kWmmOff = "error: enable wmm support before configuring parameter\n";
// This text is printed when a policy is set or asked for while rogueApDetection is not 1, so rows
// that must reach the policy put kRogueOn first.
const std::string kRogueOff = "error: parameter setting not allowed when RogueApDetection is in disable state\n";

// These settings each trip one gate: apMode 5 gives the client-mode refusal, radioStatus 0 the
// radio refusal, operateMode 1 (and 0, in GatesComeFirst) the legacy refusal, wmmSupport 0 the wmm
// refusal, and rogueApDetection 1 opens the policy command.
const Settings kClient = {{kWlan + "apMode", "5"}};
const Settings kRadioDown = {{kWlan + "radioStatus", "0"}};
const Settings k11bg = {{kWlan + "operateMode", "1"}};
const Settings kNoWmm = {{kWlan + "wmmSupport", "0"}};
const Settings kRogueOn = {{kWlan + "rogueApDetection", "1"}};

// Builds a one-entry Settings for a field of wlan0's row; for example, one("txPower", "1") gives
// {kWlan + "txPower", "1"}.
Settings one(const std::string& name, const std::string& value) { return {{kWlan + name, value}}; }

}  // namespace

// Each numeric member is tried at both ends of its range. Where a row starts from a stored value,
// that value differs from the one typed, so the write is visible.
TEST(TuningCommands, StoreTheirValues)
{
    // Word commands store codes, not the words. Power full, half, eighth and minimum store 0, 1, 3
    // and 4. Guard interval long stores 800 and auto stores 0. Isolation enable stores 3, and on
    // the split model unicast stores 1 and multicast 2. Policies mild, moderate and aggressive
    // store 10, 5 and 1. Numbers such as "0200" and "064" are stored as typed.
    run_cases({
        {"beacon, lowest", {}, kIf + "beacon-interval 100", "", one("beaconInterval", "100")},
        {"beacon, highest", {}, kIf + "beacon-interval 1000", "", one("beaconInterval", "1000")},
        {"dtim, lowest", one("dtimInterval", "9"), kIf + "dtim-interval 1", "", one("dtimInterval", "1")},
        {"dtim, highest", {}, kIf + "dtim-interval 255", "", one("dtimInterval", "255")},
        {"rts, lowest", {}, kIf + "rts-threshold 0", "", one("rtsThreshold", "0")},
        {"rts, highest", one("rtsThreshold", "5"), kIf + "rts-threshold 2347", "", one("rtsThreshold", "2347")},
        {"fragmentation, lowest", {}, kIf + "fragmentation-length 256", "", one("fragLength", "256")},
        {"fragmentation, highest", one("fragLength", "300"), kIf + "fragmentation-length 2346", "",
         one("fragLength", "2346")},
        {"a number is stored as typed", {}, kIf + "beacon-interval 0200", "", one("beaconInterval", "0200")},
        {"long preamble", {}, kIf + "preamble long", "", one("preambleType", "1")},
        {"auto preamble", one("preambleType", "1"), kIf + "preamble auto", "", one("preambleType", "0")},
        {"half power", {}, kIf + "power half", "", one("txPower", "1")},
        {"eighth power", {}, kIf + "power eighth", "", one("txPower", "3")},
        {"minimum power", {}, kIf + "power minimum", "", one("txPower", "4")},
        {"full power", one("txPower", "2"), kIf + "power full", "", one("txPower", "0")},
        {"long guard interval is 800 ns", {}, kIf + "guardinterval long", "", one("guardInterval", "800")},
        {"auto guard interval", one("guardInterval", "800"), kIf + "guardinterval auto", "",
         one("guardInterval", "0")},
        {"rifs", {}, kIf + "rifs-transmission enable", "", one("rifsTransmission", "1")},
        {"a-mpdu off", {}, kIf + "ampdu disable", "", one("ampdu", "0")},
        {"aggregation, lowest", {}, kIf + "aggregation-length 1024", "", one("ampduAggrLength", "1024")},
        {"aggregation, highest", one("ampduAggrLength", "4096"), kIf + "aggregation-length 65535", "",
         one("ampduAggrLength", "65535")},
        {"wmm off", {}, kIf + "wmm support disable", "", one("wmmSupport", "0")},
        {"wmm on", kNoWmm, kIf + "wmm support enable", "", one("wmmSupport", "1")},
        {"u-apsd with wmm on", {}, kIf + "wmm powersave enable", "", one("uapsdStatus", "1")},
        {"isolation on is 3", {}, kIf + "client-isolation enable", "", one("clientSeparation", "3")},
        {"isolation off", one("clientSeparation", "3"), kIf + "client-isolation disable", "",
         one("clientSeparation", "0")},
        {"the second path runs the same handler", {}, kIf + "client-isolation-2 enable", "",
         one("clientSeparation", "3")},
        {"unicast isolation on the split model", {}, kIf + "client-isolation unicast", "",
         one("clientSeparation", "1"), Model::split_isolation},
        {"multicast isolation on the split model", {}, kIf + "client-isolation-2 multicast", "",
         one("clientSeparation", "2"), Model::split_isolation},
        {"isolation on, split model", {}, kIf + "client-isolation enable", "", one("clientSeparation", "3"),
         Model::split_isolation},
        {"no clients", {}, kIf + "max-wireless-clients 0", "", one("maxWirelessClients", "0")},
        {"clients compared as text, stored as typed", {}, kIf + "max-wireless-clients 064", "",
         one("maxWirelessClients", "064")},
        {"rogue detection", {}, kIf + "rogue-ap-detection enable", "", one("rogueApDetection", "1")},
        {"moderate policy", kRogueOn, kIf + "rogue-ap-detection-policy moderate", "",
         one("rogueApDetectionPolicy", "5")},
        {"aggressive policy", kRogueOn, kIf + "rogue-ap-detection-policy aggressive", "",
         one("rogueApDetectionPolicy", "1")},
        {"mild policy", {{kWlan + "rogueApDetection", "1"}, {kWlan + "rogueApDetectionPolicy", "1"}},
         kIf + "rogue-ap-detection-policy mild", "", one("rogueApDetectionPolicy", "10")},
    });
}

TEST(TuningCommands, RefusalsWriteNothing)
{
    // Numeric refusals print the range text, even for letters, signs and 99999999999, except
    // aggregation-length with a letter and max-wireless-clients with a letter or sign, which print
    // kBadValue. Typing 64 on a fresh device gives "already assigned", because that is the value
    // already stored. u-apsd checks wmm before its word, and the policy checks detection before
    // its argument.
    run_cases({
        {"beacon below", {}, kIf + "beacon-interval 99", "enter a valid value [range: 100-1000]\n", {}},
        {"beacon above", {}, kIf + "beacon-interval 1001", "enter a valid value [range: 100-1000]\n", {}},
        {"beacon not a number", {}, kIf + "beacon-interval 10a", "enter a valid value [range: 100-1000]\n", {}},
        {"beacon with a sign", {}, kIf + "beacon-interval -100", "enter a valid value [range: 100-1000]\n", {}},
        {"dtim below", {}, kIf + "dtim-interval 0", "enter a valid value [range: 1-255]\n", {}},
        {"dtim above", {}, kIf + "dtim-interval 256", "enter a valid value [range: 1-255]\n", {}},
        {"rts above", {}, kIf + "rts-threshold 2348", "enter a valid value [range: 0-2347]\n", {}},
        {"fragmentation below", {}, kIf + "fragmentation-length 255", "enter a valid value [range: 256-2346]\n", {}},
        {"fragmentation above", {}, kIf + "fragmentation-length 2347", "enter a valid value [range: 256-2346]\n",
         {}},
        {"preamble word", {}, kIf + "preamble short", kBadOption, {}},
        {"power word", {}, kIf + "power max", kBadValue, {}},
        {"short guard interval is not offered", {}, kIf + "guardinterval short", kBadOption, {}},
        {"rifs word", {}, kIf + "rifs-transmission on", kBadOption, {}},
        {"a-mpdu words are case-sensitive", {}, kIf + "ampdu Enable", kBadOption, {}},
        {"aggregation, a letter inside", {}, kIf + "aggregation-length 12a4", kBadValue, {}},
        {"aggregation, a letter after", {}, kIf + "aggregation-length 1024x", kBadValue, {}},
        {"aggregation below", {}, kIf + "aggregation-length 1023", "enter a valid value [range: 1024-65535]\n", {}},
        {"aggregation above", {}, kIf + "aggregation-length 65536", "enter a valid value [range: 1024-65535]\n", {}},
        {"aggregation far above", {}, kIf + "aggregation-length 99999999999",
         "enter a valid value [range: 1024-65535]\n", {}},
        {"aggregation outside 11ng", k11bg, kIf + "aggregation-length 4096",
         "aggregation Length not acceptible for this mode\n", {}},
        {"wmm word", {}, kIf + "wmm support yes", kBadOption, {}},
        {"u-apsd needs wmm", kNoWmm, kIf + "wmm powersave enable", kWmmOff, {}},
        {"u-apsd asks wmm before the word", kNoWmm, kIf + "wmm powersave maybe", kWmmOff, {}},
        {"u-apsd word", {}, kIf + "wmm powersave on", kBadValue, {}},
        {"unicast only on the split model", {}, kIf + "client-isolation unicast", kBadValue, {}},
        {"isolation word, split model", {}, kIf + "client-isolation both", kBadValue, {}, Model::split_isolation},
        {"the stored client limit", {}, kIf + "max-wireless-clients 64", "Given value is already assigned\n", {}},
        {"client limit above", {}, kIf + "max-wireless-clients 65", "value should be between 0 and 64 \n", {}},
        {"client limit far above", {}, kIf + "max-wireless-clients 99999999999",
         "value should be between 0 and 64 \n", {}},
        {"client limit not a number", {}, kIf + "max-wireless-clients 1a", kBadValue, {}},
        {"client limit with a sign", {}, kIf + "max-wireless-clients -1", kBadValue, {}},
        {"rogue word", {}, kIf + "rogue-ap-detection yes", kBadOption, {}},
        {"policy while detection is off", {}, kIf + "rogue-ap-detection-policy mild", kRogueOff, {}},
        {"detection is asked before the argument", {}, kIf + "rogue-ap-detection-policy", kRogueOff, {}},
        {"policy word", kRogueOn, kIf + "rogue-ap-detection-policy gentle", kBadOption, {}},
    });
}

TEST(TuningCommands, WithoutArgument)
{
    // Usage texts do not always repeat the name typed: beacon-interval prints "beaconinterval" and
    // rts-threshold prints "rtsthreshold". client-isolation-2 prints the same usage as
    // client-isolation. guardinterval prints its word list instead of a usage.
    run_without_argument({
        {kIf + "beacon-interval", usage("Usage:config interface wlan 2.4GHz beaconinterval [100-1000]")},
        {kIf + "dtim-interval", usage("Usage:config interface wlan 2.4GHz dtim-interval [1-255]")},
        {kIf + "rts-threshold", usage("Usage:config interface wlan 2.4GHz rtsthreshold [0-2347]")},
        {kIf + "fragmentation-length", usage("Usage:config interface wlan 2.4GHz fragmentation-length [256-2346]")},
        {kIf + "preamble", usage("Usage:config interface wlan 2.4GHz preamble [auto|long]")},
        {kIf + "guardinterval", "\tauto\tlong\n"},
        {kIf + "rifs-transmission", usage("Usage:config interface wlan 2.4GHz rifs-transmission [enable|disable]")},
        {kIf + "ampdu", usage("Usage:config interface wlan 2.4GHz ampdu [enable|disable]")},
        {kIf + "aggregation-length", usage("Usage:config interface wlan 2.4GHz aggregation-length [1024-65535]")},
        {kIf + "wmm support", usage("Usage:config interface wlan 2.4GHz wmm support [enable|disable]")},
        {kIf + "wmm powersave", usage("Usage:config interface wlan 2.4GHz wmm powersave [enable|disable]")},
        {kIf + "client-isolation", usage("Usage:config interface wlan 2.4GHz client-isolation [disable|enable]")},
        {kIf + "client-isolation-2", usage("Usage:config interface wlan 2.4GHz client-isolation [disable|enable]")},
        {kIf + "max-wireless-clients", usage("Usage:config interface wlan 2.4GHz max-wireless-clients [value]")},
        {kIf + "rogue-ap-detection", usage("Usage:config interface wlan 2.4GHz rogue-ap-detection [enable|disable]")},
    });
    // The split model shows the longer usage on either path.
    const std::string split =
        usage("Usage:config interface wlan 2.4GHz client-isolation [disable|unicast|multicast|enable]");
    // On the split model both isolation paths print the four-word usage instead of the two-word
    // one.
    run_without_argument({{kIf + "client-isolation", split}, {kIf + "client-isolation-2", split}},
                         Model::split_isolation);

    // Power lists its words when the word is missing, the usage for "?".
    Device d;
    // Detection must be on here; otherwise "rogue-ap-detection-policy ?" would print kRogueOff
    // instead of its usage, since that gate is checked before the argument.
    d.put(kRogueOn);
    // Three lines run in one shell and their outputs join in order. Power with no word prints the
    // tab-separated word list, which includes quarter; "power ?" and "policy ?" print their
    // usages.
    EXPECT_EQ(d.run(kIf + "power\n" + kIf + "power ?\n" + kIf + "rogue-ap-detection-policy ?\n"),
              "\tfull\thalf\tquarter\teighth\tminimum\n" +
                  usage("Usage:config interface wlan 2.4GHz power [full|half|quarter|eighth|minimum]") +
                  usage("Usage:config interface wlan 2.4GHz rogue-ap-detection-policy [mild|moderate|aggressive]"));
}

TEST(TuningCommands, GatesComeFirst)
{
    // Each refusal shows which check runs first. Client mode beats the argument, word list, usage
    // and detection test. Radio off beats the word list, mode, wmm, product and detection test;
    // the "before wmm" row has both radio and wmm off and still expects kRadioOff. Legacy mode
    // beats the word list.
    run_cases({
        {"client mode", kClient, kIf + "beacon-interval 100", kClientRefused, {}},
        {"client mode, even without an argument", kClient, kIf + "dtim-interval", kClientRefused, {}},
        {"client mode", kClient, kIf + "preamble long", kClientRefused, {}},
        {"client mode, before the word list", kClient, kIf + "power", kClientRefused, {}},
        {"client mode, before the usage", kClient, kIf + "power ?", kClientRefused, {}},
        {"client mode", kClient, kIf + "guardinterval long", kClientRefused, {}},
        {"client mode", kClient, kIf + "rifs-transmission enable", kClientRefused, {}},
        {"client mode", kClient, kIf + "wmm support disable", kClientRefused, {}},
        {"client mode", kClient, kIf + "wmm powersave enable", kClientRefused, {}},
        {"client mode", kClient, kIf + "client-isolation enable", kClientRefused, {}},
        {"client mode", kClient, kIf + "rogue-ap-detection enable", kClientRefused, {}},
        {"client mode, before the detection test", kClient, kIf + "rogue-ap-detection-policy mild", kClientRefused,
         {}},
        {"radio off", kRadioDown, kIf + "beacon-interval 100", kRadioOff, {}},
        {"radio off", kRadioDown, kIf + "rts-threshold 100", kRadioOff, {}},
        {"radio off", kRadioDown, kIf + "fragmentation-length", kRadioOff, {}},
        {"radio off, before the word list", kRadioDown, kIf + "power", kRadioOff, {}},
        {"radio off, before the mode", kRadioDown, kIf + "guardinterval long", kRadioOff, {}},
        {"radio off", kRadioDown, kIf + "ampdu enable", kRadioOff, {}},
        {"radio off", kRadioDown, kIf + "aggregation-length 4096", kRadioOff, {}},
        {"radio off, before wmm", {{kWlan + "radioStatus", "0"}, {kWlan + "wmmSupport", "0"}},
         kIf + "wmm powersave enable", kRadioOff, {}},
        {"radio off, before the product", kRadioDown, kIf + "client-isolation", kRadioOff, {}},
        {"radio off", kRadioDown, kIf + "max-wireless-clients 10", kRadioOff, {}},
        {"radio off, before the detection test", kRadioDown, kIf + "rogue-ap-detection-policy mild", kRadioOff, {}},
        {"legacy mode", k11bg, kIf + "guardinterval long", kLegacy, {}},
        {"legacy mode, before the word list", k11bg, kIf + "guardinterval", kLegacy, {}},
        {"legacy mode", k11bg, kIf + "rifs-transmission enable", kLegacy, {}},
        {"legacy mode", {{kWlan + "operateMode", "0"}}, kIf + "ampdu disable", kLegacy, {}},
    });
}

TEST(TuningCommands, SomeWorkInClientMode)
{
    // Aggregation is refused in operateMode 1, so operateMode 2 is added. This way client mode is
    // the only gate the aggregation row meets.
    Settings client_and = kClient;
    client_and.push_back({kWlan + "operateMode", "2"});
    // These members pass client mode and store their values, unlike those in GatesComeFirst.
    run_cases({
        {"rts", kClient, kIf + "rts-threshold 500", "", one("rtsThreshold", "500")},
        {"fragmentation", kClient, kIf + "fragmentation-length 512", "", one("fragLength", "512")},
        {"a-mpdu", kClient, kIf + "ampdu disable", "", one("ampdu", "0")},
        {"aggregation", client_and, kIf + "aggregation-length 2048", "", one("ampduAggrLength", "2048")},
        {"client limit", kClient, kIf + "max-wireless-clients 8", "", one("maxWirelessClients", "8")},
    });
}

TEST(TuningCommands, StoreErrorForms)
{
    // A configuration file that cannot be replaced makes every save fail.
    Device d(Model::config_unwritable);
    // Four commands run in one shell; each sets its value and then fails to save, so four error
    // lines appear, in input order.
    const std::string input = kIf + "beacon-interval 200\n" + kIf + "wmm powersave enable\n" + kIf +
                              "client-isolation enable\n" + kIf + "aggregation-length 2048\n";
    // The same text comes in two forms. beacon-interval and aggregation-length print "error: "
    // with a trailing blank; wmm powersave and client-isolation print "error : " with none.
    EXPECT_EQ(d.run(input),
              "error: YOU_SHOULD_NOT_SEE_THIS_ERROR_CODE \n"
              "error : YOU_SHOULD_NOT_SEE_THIS_ERROR_CODE\n"
              "error : YOU_SHOULD_NOT_SEE_THIS_ERROR_CODE\n"
              "error: YOU_SHOULD_NOT_SEE_THIS_ERROR_CODE \n");
}

TEST(TuningCommands, ProductRecordIsReadWithoutLeavingFiles)
{
    // On the split model, multicast isolation prints nothing and stores 2, which needs the product
    // record to be read.
    Device d(Model::split_isolation);
    EXPECT_EQ(d.run(kIf + "client-isolation multicast\n"), "");
    EXPECT_EQ(d.get(kWlan + "clientSeparation"), "2");
    // The log holds the record utility's read of /dev/mtd1, which shows the record came from that
    // device.
    EXPECT_NE(d.root().read("var/log/messages").find("print /dev/mtd1"), std::string::npos);
    // Reading the record must leave no temporary file under tmp.
    EXPECT_FALSE(std::filesystem::exists(d.root().file("tmp/temp_name.txt")));
}

TEST(TuningCommands, IsolationStopsWhenTheRecordUtilityIsMissing)
{
    Device d;
    // Without the record utility the product cannot be read, even on the plain model, so
    // client-isolation must stop.
    std::filesystem::remove(d.root().file("usr/local/bin/printmd"));
    // The saved configuration is compared before and after, so a command that stops must not have
    // written anything.
    const std::string before = d.saved();
    const std::string out = d.run(kIf + "client-isolation enable\n");
    EXPECT_EQ(out, "Error in opening the file\n");
    EXPECT_EQ(d.saved(), before);
}

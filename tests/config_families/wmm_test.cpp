// The WMM access-category commands through the real shell and daemon: the
// four values are taken one after another, each written before the next is
// looked at, so a case checks which of them the daemon holds afterwards.
#include <gtest/gtest.h>

#include <cstdio>

#include "family_device.h"

using namespace families;

namespace {

// Command prefix that each case completes with an access-category name and its values, separated
// by spaces.
const std::string kWmm = "config interface wlan 2.4GHz wmm ";
// Key prefixes that ap() and sta() complete with a category number and a field name.
const std::string kAp = "system:wmmSettings:wmmApEdcaSettingTable:wlan0:";
const std::string kSta = "system:wmmSettings:wmmStaEdcaSettingTable:wlan0:";

// The four values of access category `ac` of a side, in the order typed.
Settings ap(int ac, const char* aifs, const char* cw_min, const char* cw_max, const char* burst)
{
    // For example, ap(4, ...) builds the prefix kAp + "4:wmmApEdca" and then appends Aifs, CwMin,
    // CwMax and MaxBurst; sta() uses TxopLimit for the fourth value instead.
    const std::string p = kAp + std::to_string(ac) + ":wmmApEdca";
    return {{p + "Aifs", aifs}, {p + "CwMin", cw_min}, {p + "CwMax", cw_max}, {p + "MaxBurst", burst}};
}
Settings sta(int ac, const char* aifs, const char* cw_min, const char* cw_max, const char* limit)
{
    const std::string p = kSta + std::to_string(ac) + ":wmmStaEdca";
    return {{p + "Aifs", aifs}, {p + "CwMin", cw_min}, {p + "CwMax", cw_max}, {p + "TxopLimit", limit}};
}

// The order is paired index by index with the expect array below, which fixes the mapping: voice
// is entry 4, video is 3, best-effort is 1 and background is 2, on both sides.
const char* const kCommands[] = {"ap-data3-voice",           "ap-data2-video",
                                 "ap-data0-best-effort",     "ap-data1-background",
                                 "station-data3-voice",      "station-data2-video",
                                 "station-data0-best-effort", "station-data1-background"};

}  // namespace

TEST(WmmCommands, EachCommandWritesItsOwnCategory)
{
    // Distinct values per command, all in one device: a command that wrote
    // another category's keys would leave the wrong values behind.
    Device d;
    std::string input;
    // For i = 2 this types "ap-data0-best-effort 2 1 1023 96". The aifs equals the index and the
    // fourth value, 32*(i+1), stays on the 32 grid from 32 up to 256.
    for (int i = 0; i < 8; ++i)
        input += kWmm + kCommands[i] + " " + std::to_string(i) + " 1 1023 " + std::to_string(32 * (i + 1)) + "\n";
    // Empty output means all eight lines were accepted without a message.
    EXPECT_EQ(d.run(input), "");
    const Settings expect[] = {ap(4, "0", "1", "1023", "32"),   ap(3, "1", "1", "1023", "64"),
                               ap(1, "2", "1", "1023", "96"),   ap(2, "3", "1", "1023", "128"),
                               sta(4, "4", "1", "1023", "160"), sta(3, "5", "1", "1023", "192"),
                               sta(1, "6", "1", "1023", "224"), sta(2, "7", "1", "1023", "256")};
    // The `<< k` names the key in any failure message.
    for (const Settings& s : expect)
        for (const auto& [k, v] : s)
            EXPECT_EQ(d.get(k), v) << k;
}

TEST(WmmCommands, ValuesAreTakenOneAfterAnother)
{
    // After a refusal, the expected settings show which earlier values were already stored. In "a
    // bad cw-min keeps aifs", aifs becomes 2 while cw-min, cw-max and burst keep 3, 7 and 1504.
    run_cases({
        {"all four", {}, kWmm + "ap-data3-voice 2 3 7 96", "", ap(4, "2", "3", "7", "96")},
        {"aifs alone ends quietly", {}, kWmm + "ap-data3-voice 2", "", ap(4, "2", "3", "7", "1504")},
        {"three values", {}, kWmm + "station-data2-video 5 31 63", "", sta(3, "5", "31", "63", "3008")},
        {"a bad cw-min keeps aifs", {}, kWmm + "ap-data3-voice 2 4 7 0", "enter a valid cw-min value\n",
         ap(4, "2", "3", "7", "1504")},
        {"a bad cw-max keeps aifs and cw-min", {}, kWmm + "ap-data0-best-effort 2 31 5 0",
         "enter a valid cw-max value\n", ap(1, "2", "31", "63", "0")},
        {"a limit off the 32 grid", {}, kWmm + "station-data0-best-effort 1 15 1023 100",
         "TXOP Limit value has to be multiple of 32 between 0 and 8192\n", sta(1, "1", "15", "1023", "0")},
        {"a burst off the 32 grid", {}, kWmm + "ap-data1-background 1 15 1023 100",
         "MAX burst value has to be multiple of 32 between 0 and 8192\n", ap(2, "1", "15", "1023", "0")},
        {"burst above the range", {}, kWmm + "ap-data2-video 1 7 15 8224",
         "enter a valid max-burst value between 0 and 8192\n", ap(3, "1", "7", "15", "3008")},
        {"limit not a number", {}, kWmm + "station-data1-background 1 7 15 x",
         "enter a valid tx-op-limit value between 0 and 8192\n", sta(2, "1", "7", "15", "0")},
        {"highest limit", {}, kWmm + "station-data3-voice 0 0 0 8192", "", sta(4, "0", "0", "0", "8192")},
        {"cw-min above cw-max is not compared", {}, kWmm + "ap-data3-voice 8 1023 0 0", "",
         ap(4, "8", "1023", "0", "0")},
    });
}

// Each of these cases expects no settings change, because the refusal comes before the first value
// is stored.
TEST(WmmCommands, RefusalsBeforeAnythingIsWritten)
{
    const std::string client = "error: parameter setting not allowed in client mode\n";
    const std::string wmm_off = "error: enable wmm support before configuring parameter\n";
    run_cases({
        {"aifs above the range", {}, kWmm + "ap-data2-video 9 3 7 0", "enter a valid aifs value\n", {}},
        {"aifs not a number", {}, kWmm + "station-data3-voice a", "enter a valid aifs value\n", {}},
        {"client mode", {{"system:wlanSettings:wlanSettingTable:wlan0:apMode", "5"}},
         kWmm + "ap-data3-voice 2 3 7 96", client, {}},
        {"radio off", {{"system:wlanSettings:wlanSettingTable:wlan0:radioStatus", "0"}},
         kWmm + "ap-data3-voice 2 3 7 96", "error: enable radio-setting before configuring parameter\n", {}},
        {"wmm off, before the aifs is looked at", {{"system:wlanSettings:wlanSettingTable:wlan0:wmmSupport", "0"}},
         kWmm + "ap-data3-voice 99", wmm_off, {}},
    });
    // Every one of the eight with WMM off.
    Device d;
    // Turning WMM support off is the only change, so every command should meet the same refusal.
    d.put({{"system:wlanSettings:wlanSettingTable:wlan0:wmmSupport", "0"}});
    // Snapshot of the saved configuration, compared at the end to prove that none of the eight
    // commands wrote anything.
    const std::string before = d.saved();
    std::string input, expected;
    for (const char* c : kCommands) {
        // All four values are valid, so the WMM-off refusal is the only possible source of a
        // message.
        input += kWmm + c + " 1 3 7 32\n";
        expected += wmm_off;
    }
    EXPECT_EQ(d.run(input), expected);
    EXPECT_EQ(d.saved(), before);
}

TEST(WmmCommands, UsageAndRanges)
{
    // Range lines shared by both sides; only the final line differs, naming max-burst for the AP
    // side and tx-op-limit for the station side.
    const std::string ranges = "\t aifs = 0-8\n\t cw-min:cw-max = {0,1,3,7,15,31,63,127,255,511,1023} \n";
    run_without_argument({
        {kWmm + "ap-data2-video",
         usage("Usage:config interface wlan 2.4GHz wmm ap-data2-video [<aifs> <cw-min> <cw-max> <max-burst>") +
             ranges + "\t max-burst = 0-8192\n\n"},
        {kWmm + "station-data0-best-effort",
         usage("Usage:config interface wlan 2.4GHz wmm station-data0-best-effort [<aifs> <cw-min> <cw-max> "
               "<tx-op-limit>") +
             ranges + "\t tx-op-limit = 0-8192\n\n"},
    });
}

TEST(WmmCommands, TypedInTheWmmMenu)
{
    Device d;
    // The bare command opens the WMM menu, and the next line is typed there without the prefix.
    EXPECT_EQ(d.run("config interface wlan 2.4GHz wmm\nap-data3-voice 2 3 7 96\n"), "");
    for (const auto& [k, v] : ap(4, "2", "3", "7", "96"))
        EXPECT_EQ(d.get(k), v) << k;
}

TEST(WmmCommands, StoreErrorsDoNotStopTheLaterValues)
{
    // A configuration file that cannot be replaced makes every save fail.
    Device d(Model::config_unwritable);
    // Error text expected from each failed save.
    const std::string err = "error: YOU_SHOULD_NOT_SEE_THIS_ERROR_CODE \n";
    // Four copies, one per value: a failed save of aifs does not stop cw-min, cw-max and burst
    // from each being attempted and failing in turn.
    EXPECT_EQ(d.run(kWmm + "ap-data3-voice 2 3 7 96\n"), err + err + err + err);
}

// WMM access-category parameters: AIFS, the two contention windows and the
// burst (AP side) or TXOP limit (station side) of one category, typed on one
// line. Each value is checked, written and saved before the next is looked
// at, so a refused value leaves the ones before it in place; the first
// missing value ends the command quietly.
#include "config/wmm.h"

#include <algorithm>
#include <string>

#include "command_table.h"
#include "config/conventions.h"
#include "handlers.h"
#include "tokens.h"

namespace commands {
namespace {

// The AP's own parameters, or the ones it announces to its stations.
struct Side {
    std::string_view table;       // key prefix up to the category index
    std::string_view stem;        // start of each value's key name
    std::string_view limit_name;  // last part of the fourth value's key name
    std::string_view help_line;   // fourth line of the usage help
    std::string_view range_refusal;
    std::string_view step_refusal;
};

constexpr Side kApSide{
    "system:wmmSettings:wmmApEdcaSettingTable:wlan0:",
    "wmmApEdca",
    "MaxBurst",
    "\t max-burst = 0-8192",
    "enter a valid max-burst value between 0 and 8192",
    "MAX burst value has to be multiple of 32 between 0 and 8192",
};
constexpr Side kStationSide{
    "system:wmmSettings:wmmStaEdcaSettingTable:wlan0:",
    "wmmStaEdca",
    "TxopLimit",
    "\t tx-op-limit = 0-8192",
    "enter a valid tx-op-limit value between 0 and 8192",
    "TXOP Limit value has to be multiple of 32 between 0 and 8192",
};

// Contention windows are 2^k - 1 slots, k from 0 to 10.
constexpr int kWindows[] = {0, 1, 3, 7, 15, 31, 63, 127, 255, 511, 1023};
constexpr int kMaxLimit = 8192;
constexpr int kLimitStep = 32;  // the burst and TXOP limits count 32 us units

// Argument tokens of "config interface wlan 2.4GHz wmm <category> ...".
constexpr int kAifsToken = 7, kCwMinToken = 8, kCwMaxToken = 9, kLimitToken = 10;

std::string category_key(const Side& side, int category, std::string_view name)
{
    return std::string(side.table) + std::to_string(category) + ":" + std::string(side.stem) + std::string(name);
}

bool is_window(int v) { return std::find(std::begin(kWindows), std::end(kWindows), v) != std::end(kWindows); }

void wmm_usage(std::string_view path, const Side& side)
{
    shell::help(path);
    say("\t aifs = 0-8");
    say("\t cw-min:cw-max = {0,1,3,7,15,31,63,127,255,511,1023} ");
    say(side.help_line);
    say("");
}

// Checks one value; false after printing the refusal. The value is written
// and saved when it passes; a store error is printed and does not stop the
// values after it.
bool take_value(std::string_view text, bool ok, std::string_view refusal, const std::string& key)
{
    if (!ok) {
        say(refusal);
        return false;
    }
    write_and_save(key, text);
    return true;
}

void set_category(std::string_view cmd, std::string_view path, const Side& side, int category)
{
    const ReadAhead ahead(
        gate_keys(cmd, kClientGate | kRadioGate, {"system:wlanSettings:wlanSettingTable:wlan0:wmmSupport"}));
    if (!pass_gates(cmd, kClientGate | kRadioGate))
        return;
    auto aifs = argument(cmd, kAifsToken);
    if (!aifs) {
        wmm_usage(path, side);
        return;
    }
    if (!wmm_support_on())
        return;

    const int a = checked_int(*aifs);
    if (!take_value(*aifs, a >= 0 && a <= 8, "enter a valid aifs value", category_key(side, category, "Aifs")))
        return;
    auto cw_min = shell::gettoken(cmd, kCwMinToken);
    if (!cw_min ||
        !take_value(*cw_min, is_window(checked_int(*cw_min)), "enter a valid cw-min value",
                    category_key(side, category, "CwMin")))
        return;
    // The two windows are not compared with each other.
    auto cw_max = shell::gettoken(cmd, kCwMaxToken);
    if (!cw_max ||
        !take_value(*cw_max, is_window(checked_int(*cw_max)), "enter a valid cw-max value",
                    category_key(side, category, "CwMax")))
        return;
    auto limit = shell::gettoken(cmd, kLimitToken);
    if (!limit)
        return;
    const int l = checked_int(*limit);
    if (l < 0 || l > kMaxLimit) {
        say(side.range_refusal);
        return;
    }
    take_value(*limit, l % kLimitStep == 0, side.step_refusal, category_key(side, category, side.limit_name));
}

}  // namespace

bool wmm_support_on()
{
    auto v = read_one("system:wlanSettings:wlanSettingTable:wlan0:wmmSupport");
    if (v && *v == "0")
        say("error: enable wmm support before configuring parameter");
    return v && *v != "0";
}

void config_wlan_wmm_ap_voice(std::string& cmd)
{
    set_category(cmd, "config interface wlan 2.4GHz wmm ap-data3-voice", kApSide, 4);
}
void config_wlan_wmm_ap_video(std::string& cmd)
{
    set_category(cmd, "config interface wlan 2.4GHz wmm ap-data2-video", kApSide, 3);
}
void config_wlan_wmm_ap_best(std::string& cmd)
{
    set_category(cmd, "config interface wlan 2.4GHz wmm ap-data0-best-effort", kApSide, 1);
}
void config_wlan_wmm_ap_background(std::string& cmd)
{
    set_category(cmd, "config interface wlan 2.4GHz wmm ap-data1-background", kApSide, 2);
}
void config_wlan_wmm_station_voice(std::string& cmd)
{
    set_category(cmd, "config interface wlan 2.4GHz wmm station-data3-voice", kStationSide, 4);
}
void config_wlan_wmm_station_video(std::string& cmd)
{
    set_category(cmd, "config interface wlan 2.4GHz wmm station-data2-video", kStationSide, 3);
}
void config_wlan_wmm_station_best(std::string& cmd)
{
    set_category(cmd, "config interface wlan 2.4GHz wmm station-data0-best-effort", kStationSide, 1);
}
void config_wlan_wmm_station_background(std::string& cmd)
{
    set_category(cmd, "config interface wlan 2.4GHz wmm station-data1-background", kStationSide, 2);
}

}  // namespace commands

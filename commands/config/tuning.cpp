// Radio tuning: beacon and DTIM intervals, RTS and fragmentation thresholds,
// preamble, power, guard interval, RIFS, A-MPDU and its length, WMM and
// U-APSD, client isolation, the client limit and rogue-AP detection. The
// plain setters are rows; the functions below are the members that check
// more than their argument; client isolation also depends on the model.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "command_table.h"
#include "config/conventions.h"
#include "config/wmm.h"
#include "handlers.h"
#include "system/product.h"
#include "tokens.h"

namespace commands {
namespace {

constexpr int kArg = 6;     // argument token of "config interface wlan 2.4GHz <word>"
constexpr int kWmmArg = 7;  // ... and of "config interface wlan 2.4GHz wmm <word>"


// Builds a key of the first radio's table by appending the last segment to kWlan0Key; the
// rogue-AP, operate-mode, aggregation-length and client-limit handlers read and write through it.
std::string wlan_key(std::string_view last) { return std::string(kWlan0Key) + std::string(last); }

// True for an empty string as well, and false for any sign, space or dot, so "-5" and "+5" get the
// plain refusal rather than the range message.
bool all_digits(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The row's argument, check and write, for a handler that has applied the
// gates itself and had more to check before the argument.
void apply_ungated(Setting row, std::string_view cmd)
{
    // The row arrives by value, so clearing its gates changes only this copy and leaves the
    // constant rows intact. apply_setting then does not run gates the caller has already passed,
    // and their refusals are not printed twice.
    row.gates = kNoGate;
    apply_setting(row, cmd);
}

// Each Choice pairs the word the operator types with the code that is stored. Both isolation
// tables store 3 for enable and 0 for disable, so those two words mean the same stored value on
// either model.
constexpr Choice kPreambles[] = {{"auto", "0"}, {"long", "1"}};
constexpr Choice kPowers[] = {{"full", "0"}, {"half", "1"}, {"quarter", "2"}, {"eighth", "3"}, {"minimum", "4"}};
constexpr Choice kGuardIntervals[] = {{"auto", "0"}, {"long", "800"}};  // nanoseconds
constexpr Choice kRoguePolicies[] = {{"mild", "10"}, {"moderate", "5"}, {"aggressive", "1"}};
constexpr Choice kIsolationSplit[] = {{"unicast", "1"}, {"multicast", "2"}, {"enable", "3"}, {"disable", "0"}};
constexpr Choice kIsolationPlain[] = {{"enable", "3"}, {"disable", "0"}};

// Beacon and DTIM intervals, preamble, power, guard interval, RIFS, WMM and rogue-AP detection use
// kTuned. RTS, fragmentation and A-MPDU use kRadioGate without the client gate.
constexpr unsigned kTuned = kClientGate | kRadioGate;  // the gates of most tuning rows

constexpr Setting kBeaconInterval =
    number_setting("config interface wlan 2.4GHz beacon-interval", kArg, kTuned, 100, 1000,
                   "enter a valid value [range: 100-1000]", "system:wlanSettings:wlanSettingTable:wlan0:beaconInterval");
constexpr Setting kDtimInterval =
    number_setting("config interface wlan 2.4GHz dtim-interval", kArg, kTuned, 1, 255,
                   "enter a valid value [range: 1-255]", "system:wlanSettings:wlanSettingTable:wlan0:dtimInterval");
constexpr Setting kRtsThreshold =
    number_setting("config interface wlan 2.4GHz rts-threshold", kArg, kRadioGate, 0, 2347,
                   "enter a valid value [range: 0-2347]", "system:wlanSettings:wlanSettingTable:wlan0:rtsThreshold");
constexpr Setting kFragLength =
    number_setting("config interface wlan 2.4GHz fragmentation-length", kArg, kRadioGate, 256, 2346,
                   "enter a valid value [range: 256-2346]", "system:wlanSettings:wlanSettingTable:wlan0:fragLength");
constexpr Setting kPreamble =
    choice_setting("config interface wlan 2.4GHz preamble", kArg, kTuned, kPreambles, "enter a valid option",
                   "system:wlanSettings:wlanSettingTable:wlan0:preambleType");
// A missing word prints this tab-separated word list instead of the usage.
constexpr Setting kPower = choice_setting("config interface wlan 2.4GHz power", kArg, kTuned, kPowers,
                                          "enter a valid value", "system:wlanSettings:wlanSettingTable:wlan0:txPower")
                               .missing_says("\tfull\thalf\tquarter\teighth\tminimum");
// Also gated by kLegacyGate, and "long" stores 800.
constexpr Setting kGuardInterval =
    choice_setting("config interface wlan 2.4GHz guardinterval", kArg, kTuned | kLegacyGate, kGuardIntervals,
                   "enter a valid option", "system:wlanSettings:wlanSettingTable:wlan0:guardInterval")
        .missing_says("\tauto\tlong");
constexpr Setting kRifs =
    on_off_setting("config interface wlan 2.4GHz rifs-transmission", kArg, kTuned | kLegacyGate,
                   "enter a valid option", "system:wlanSettings:wlanSettingTable:wlan0:rifsTransmission");
constexpr Setting kAmpdu = on_off_setting("config interface wlan 2.4GHz ampdu", kArg, kRadioGate | kLegacyGate,
                                          "enter a valid option", "system:wlanSettings:wlanSettingTable:wlan0:ampdu");
constexpr Setting kWmmSupport =
    on_off_setting("config interface wlan 2.4GHz wmm support", kWmmArg, kTuned, "enter a valid option",
                   "system:wlanSettings:wlanSettingTable:wlan0:wmmSupport");
constexpr Setting kUapsd = on_off_setting("config interface wlan 2.4GHz wmm powersave", kWmmArg, kTuned,
                                          "enter a valid value", "system:wlanSettings:wlanSettingTable:wlan0:uapsdStatus")
                               .errors(kErrSpaced);
constexpr Setting kRogueAp =
    on_off_setting("config interface wlan 2.4GHz rogue-ap-detection", kArg, kTuned, "enter a valid option",
                   "system:wlanSettings:wlanSettingTable:wlan0:rogueApDetection");
constexpr Setting kRoguePolicy =
    choice_setting("config interface wlan 2.4GHz rogue-ap-detection-policy", kArg, kTuned, kRoguePolicies,
                   "enter a valid option", "system:wlanSettings:wlanSettingTable:wlan0:rogueApDetectionPolicy");
// Both isolation paths run one handler; the model, not the path typed,
// picks the words and the usage shown.
constexpr Setting kIsolationOnSplitModel =
    choice_setting("config interface wlan 2.4GHz client-isolation-2", kArg, kTuned, kIsolationSplit,
                   "enter a valid value", "system:wlanSettings:wlanSettingTable:wlan0:clientSeparation")
        .errors(kErrSpaced);
constexpr Setting kIsolation =
    choice_setting("config interface wlan 2.4GHz client-isolation", kArg, kTuned, kIsolationPlain,
                   "enter a valid value", "system:wlanSettings:wlanSettingTable:wlan0:clientSeparation")
        .errors(kErrSpaced);

}  // namespace

void config_wlan_beaconinterval(std::string& cmd) { apply_setting(kBeaconInterval, cmd); }
void config_wlan_dtiminterval(std::string& cmd) { apply_setting(kDtimInterval, cmd); }
void config_wlan_rtsthreshold(std::string& cmd) { apply_setting(kRtsThreshold, cmd); }
void config_wlan_fraglength(std::string& cmd) { apply_setting(kFragLength, cmd); }
void config_wlan_preamble(std::string& cmd) { apply_setting(kPreamble, cmd); }
void config_wlan_gaurdinterval(std::string& cmd) { apply_setting(kGuardInterval, cmd); }
void config_wlan_rifs(std::string& cmd) { apply_setting(kRifs, cmd); }
void config_wlan_ampdu(std::string& cmd) { apply_setting(kAmpdu, cmd); }
void config_wlan_wmm(std::string& cmd) { apply_setting(kWmmSupport, cmd); }
void config_wlan_rogueap(std::string& cmd) { apply_setting(kRogueAp, cmd); }

// A missing token does not equal "?" and so falls through to apply_setting, which prints the word
// list. The "?" branch returns whether or not the gates pass, so "?" is never treated as a value.
void config_wlan_power(std::string& cmd)
{
    // "?" asks for the usage; a missing word gets the list of words.
    if (shell::gettoken(cmd, kPower.token) == "?") {
        if (pass_gates(cmd, kPower.gates))
            shell::help(kPower.path);
        return;
    }
    apply_setting(kPower, cmd);
}

void config_wlan_uapsd(std::string& cmd)
{
    // Fetches the gate keys and wmmSupport in one read, so the checks below find them already
    // loaded.
    const ReadAhead ahead(gate_keys(cmd, kUapsd.gates, {"system:wlanSettings:wlanSettingTable:wlan0:wmmSupport"}));
    // Order matters: gates first, then usage for a missing argument, then the WMM check. The word
    // itself is validated only afterwards, in apply_ungated, so a bad word with WMM off gets the
    // WMM refusal.
    if (!pass_gates(cmd, kUapsd.gates) || !argument_or_usage(cmd, kUapsd.token, kUapsd.path) ||
        !wmm_support_on())
        return;
    apply_ungated(kUapsd, cmd);
}

void config_wlan_rogueApPolicy(std::string& cmd)
{
    const ReadAhead ahead(
        gate_keys(cmd, kRoguePolicy.gates, {"system:wlanSettings:wlanSettingTable:wlan0:rogueApDetection"}));
    if (!pass_gates(cmd, kRoguePolicy.gates))
        return;
    auto detection = read_one(wlan_key("rogueApDetection"));
    // A failed read or an empty stored value ends the command without a message.
    if (!detection || detection->empty())
        return;
    // Off is a value whose number is 0, text without digits included.
    if (std::strtol(detection->c_str(), nullptr, 10) == 0) {
        say("error: parameter setting not allowed when RogueApDetection is in disable state");
        return;
    }
    apply_ungated(kRoguePolicy, cmd);
}

void config_wlan_clientseparation(std::string& cmd)
{
    // The gates run before the model lookup, so a refused gate never reads the model. An unknown
    // model (empty optional) ends the command silently.
    if (!pass_gates(cmd, kIsolation.gates))
        return;
    const auto split = is_model(kModelKV530);
    if (!split)
        return;
    // The split model accepts unicast (1), multicast (2), enable (3) and disable (0). Other models
    // accept only enable and disable.
    apply_ungated(*split ? kIsolationOnSplitModel : kIsolation, cmd);
}

void config_wlan_aggregation_length(std::string& cmd)
{
    static constexpr std::string_view path = "config interface wlan 2.4GHz aggregation-length";
    // Prefetches operateMode with the gate keys. The mode is read only after the argument has
    // passed both checks.
    const ReadAhead ahead(gate_keys(cmd, kRadioGate, {"system:wlanSettings:wlanSettingTable:wlan0:operateMode"}));
    if (!pass_gates(cmd, kRadioGate))
        return;
    auto arg = argument_or_usage(cmd, kArg, path);
    if (!arg)
        return;
    // The digit check comes before parse_number, so "abc" gets "enter a valid value" and "512"
    // gets the range message.
    if (!all_digits(*arg)) {
        say("enter a valid value");
        return;
    }
    if (!parse_number(*arg, 1024, 65535, "enter a valid value [range: 1024-65535]"))
        return;
    auto mode = read_token(wlan_key("operateMode"));
    if (!mode)
        return;
    // Only mode "2" takes the length; any other stored mode refuses a value that is otherwise in
    // range.
    if (*mode != "2") {  // aggregation length is an 11ng setting
        say("aggregation Length not acceptible for this mode");
        return;
    }
    write_and_save(wlan_key("ampduAggrLength"), *arg);
}

void config_wlan_maxwirelessclients(std::string& cmd)
{
    static constexpr std::string_view path = "config interface wlan 2.4GHz max-wireless-clients";
    static constexpr int kMaxClients = 64;
    const ReadAhead ahead(
        gate_keys(cmd, kRadioGate, {"system:wlanSettings:wlanSettingTable:wlan0:maxWirelessClients"}));
    if (!pass_gates(cmd, kRadioGate))
        return;
    auto arg = argument_or_usage(cmd, kArg, path);
    if (!arg)
        return;
    if (!all_digits(*arg)) {
        say("enter a valid value");
        return;
    }
    // The key is built from radio_of(cmd), while the write below goes to the wlan0 key through
    // wlan_key.
    auto stored = read_one("system:wlanSettings:wlanSettingTable:wlan" + std::to_string(radio_of(cmd)) +
                           ":maxWirelessClients");
    if (!stored)
        return;
    // The comparison is textual, so "08" against a stored "8" is not treated as already assigned
    // and continues to the range check.
    if (*arg == *stored) {
        say("Given value is already assigned");
        return;
    }
    const int n = checked_int(*arg);
    // The range is checked after the duplicate test. For example, "65" passes the digit check,
    // differs from a stored "32", and is then refused with "value should be between 0 and 64".
    if (n < 0 || n > kMaxClients) {
        std::printf("value should be between 0 and %d \n", kMaxClients);
        return;
    }
    write_and_save(wlan_key("maxWirelessClients"), *arg);
}

}  // namespace commands

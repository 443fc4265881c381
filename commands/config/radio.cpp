// Radio operation: on/off, wireless mode, operation mode, channel, channel
// width, legacy rate, MCS rate, 802.11d and antenna, with the channel-list,
// 40 MHz and rate helpers they share. The channel lists come from the daemon
// and are matched as text; a typed channel is stored only when the list for
// the country, mode and width holds it.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

#include "command_table.h"
#include "config/conventions.h"
#include "config/radio.h"
#include "handlers.h"
#include "shell.h"
#include "tokens.h"

namespace commands {
namespace {

constexpr int kArg = 6;  // argument token of every "config interface wlan 2.4GHz" command

// Appends `last` to kWlan0Key with no separator of its own, so wlan_key("channel") names the wlan0
// table's channel field.
std::string wlan_key(std::string_view last) { return std::string(kWlan0Key) + std::string(last); }

// Full keys handed to gate_keys for the handlers' read-ahead lists; the radio and mode commands
// also read kScheduleKey directly and refuse while it is "1".
constexpr std::string_view kScheduleKey = "system:basicSettings:scheduledWirelessStatus";
constexpr std::string_view kRadioStatusKey = "system:wlanSettings:wlanSettingTable:wlan0:radioStatus";
constexpr std::string_view kModeKey = "system:wlanSettings:wlanSettingTable:wlan0:operateMode";
constexpr std::string_view kChannelKey = "system:wlanSettings:wlanSettingTable:wlan0:channel";
constexpr std::string_view kDataRateKey = "system:wlanSettings:wlanSettingTable:wlan0:dataRate";
constexpr std::string_view kCountryKey = "system:basicSettings:sysCountryRegion";

// What the channel checks read: the width, the operation mode, the country
// and every list a mode and width may pick, after `keys`.
std::vector<std::string> with_channel_lists(std::vector<std::string> keys)
{
    // The four monitor lists are every key channel_list_key can return, so whatever list a mode
    // and width pick is among the keys named here.
    for (std::string_view k :
         {std::string_view("system:wlanSettings:wlanSettingTable:wlan0:channelWidth"),
          std::string_view("system:wlanSettings:wlanSettingTable:wlan0:apMode"), kCountryKey,
          std::string_view("system:monitor:channel20MHz:11b"), std::string_view("system:monitor:channel20MHz:11bg"),
          std::string_view("system:monitor:channel20MHz:11ng"), std::string_view("system:monitor:channel40MHz:11ng")})
        keys.emplace_back(k);
    return keys;
}
// get_channel_list and valid_channel both print this when the list for the mode and width exists
// but is empty.
constexpr std::string_view kNoChannelForMode = "no channel is available for the current wlan mode";

// Legacy data rates in units of 500 kbit/s, in the order they are offered.
struct DataRate {
    // Word the operator types and rate() prints.
    std::string_view word;
    // Stored dataRate code; "0" is best. Example: "5.5Mbps" is 5.5 / 0.5 = 11.
    std::string_view code;
    // True only for best, 1, 2, 5.5 and 11 Mbps; in 11bg every row is offered.
    bool in_11b;
};
// The order matters: rate() prints in this order and counts rows for its line break.
constexpr DataRate kRates[] = {
    {"best", "0", true},     {"1Mbps", "2", true},    {"2Mbps", "4", true},
    {"5.5Mbps", "11", true}, {"6Mbps", "12", false},  {"9Mbps", "18", false},
    {"11Mbps", "22", true},  {"12Mbps", "24", false}, {"18Mbps", "36", false},
    {"24Mbps", "48", false}, {"36Mbps", "72", false}, {"48Mbps", "96", false},
    {"54Mbps", "108", false},
};
// Both rate() and config_wlan_rate print this for any stored mode other than "0" (11b) and "1"
// (11bg), not only for 11ng.
constexpr std::string_view kNoRateIn11ng = "ERROR: Data rate setting is not allowed in 11ng mode";

// MCS rates in Mbps by index: 20 MHz auto, 20 MHz long, 40 MHz auto, 40 MHz long.
constexpr std::string_view kMcsRates[16][4] = {
    {"7.2", "6.5", "15", "13.5"},     {"14.4", "13", "30", "27"},
    {"21.7", "19.5", "45", "40.5"},   {"28.99", "26", "60", "54"},
    {"43.3", "39", "90", "81"},       {"57.8", "52", "120", "108"},
    {"65", "58.5", "135", "121.5"},   {"72.2", "65", "150", "135"},
    {"14.44", "13", "30", "27"},      {"28.88", "26", "60", "54"},
    {"43.33", "39", "90", "81"},      {"57.77", "52", "120", "108"},
    {"86.66", "78", "180", "162"},    {"115.56", "104", "240", "216"},
    {"130", "117", "270", "243"},     {"144.44", "130", "300", "270"},
};

// WMM burst and TXOP limits that go with a wireless mode (microseconds).
void add_wmm_limits(std::string& text, bool is_11b)
{
    // 11b takes the larger value for both access categories 3 and 4; every other mode takes the
    // smaller pair.
    const std::string_view ac3 = is_11b ? "6016" : "3008";
    const std::string_view ac4 = is_11b ? "3264" : "1504";
    // Each category's value goes both to the AP's burst limit and to the station's TXOP limit.
    add_line(text, "system:wmmSettings:wmmApEdcaSettingTable:wlan0:3:wmmApEdcaMaxBurst", ac3);
    add_line(text, "system:wmmSettings:wmmApEdcaSettingTable:wlan0:4:wmmApEdcaMaxBurst", ac4);
    add_line(text, "system:wmmSettings:wmmStaEdcaSettingTable:wlan0:3:wmmStaEdcaTxopLimit", ac3);
    add_line(text, "system:wmmSettings:wmmStaEdcaSettingTable:wlan0:4:wmmStaEdcaTxopLimit", ac4);
}

// Accepts stored mode "4" as well as "2", though config_wlan_mode only offers the codes "0" to
// "2".
bool is_11n(std::string_view mode) { return mode == "2" || mode == "4"; }

// What a change to wireless mode `code` writes besides the mode itself. 11b
// always drops a rate it lacks and takes its WMM limits and 20 MHz. The
// other modes move an unlisted channel to auto and take their limits (11bg
// also 20 MHz), except in client mode, where only the mode changes.
void add_mode_followers(std::string& text, std::string_view code, std::string_view rate_now)
{
    // 11b is handled before the client-mode check, so even in client mode it still resets the
    // rate, the WMM limits and the width.
    if (code == "0") {
        // Example: a stored rate "12" (6Mbps) has no 11b row, so the rate goes back to "0" (best);
        // "22" (11Mbps) is kept.
        const bool rate_in_11b = std::any_of(std::begin(kRates), std::end(kRates),
                                             [&](const DataRate& r) { return r.in_11b && r.code == rate_now; });
        if (!rate_in_11b)
            add_line(text, wlan_key("dataRate"), "0");
    } else if (shell::client_mode()) {
        return;
    } else if (valid_channel(0, code) == 0) {
        add_line(text, wlan_key("channel"), "0");
        say("channel changes to auto");
    }
    add_wmm_limits(text, code == "0");
    // Only 11ng ("2") keeps its width; 11b and 11bg are written back to 20 MHz ("0").
    if (code != "2")
        add_line(text, wlan_key("channelWidth"), "0");
}

// The channel list for `mode` at the stored width. `failed` after a store
// error reading the list itself; otherwise no list means there is none, and
// why has been printed where there is something to say.
struct ListRead {
    // Set only when reading the list key itself fails. A missing or empty width, a mode with no
    // list and a refused 40 MHz list all leave both members empty.
    bool failed = false;
    // The list text, which may be empty when the daemon lists no channel.
    std::optional<std::string> list;
};

ListRead channel_list_for(std::string_view mode)
{
    auto width = read_one(wlan_key("channelWidth"));
    if (!width || width->empty())
        return {};
    const ChannelListKey k = channel_list_key(mode, *width);
    if (k.choice == ListChoice::none)
        return {};
    // The 40 MHz list, which 11ng widths "1" and "2" pick, is used only when the stored country
    // allows 40 MHz.
    if (k.choice == ListChoice::list_if_40MHz && is_supported_40MHz_channel(0) != 1) {
        say("no channel is available for the current channel-width");
        return {};
    }
    auto list = read_token(k.key);
    // A failed read sets failed and holds no list; a successful read returns its text, even an
    // empty one.
    return {!list, list};
}

}  // namespace

// ---- pure parts ------------------------------------------------------------

ChannelListKey channel_list_key(std::string_view mode, std::string_view width)
{
    // Example: mode "2" with width "2" (dynamic) picks the 40 MHz 11ng list under list_if_40MHz.
    // Mode "2" with any other width, or a mode code other than 0 to 2, gets none.
    if (mode == "0")
        return {ListChoice::list, "system:monitor:channel20MHz:11b"};
    if (mode == "1")
        return {ListChoice::list, "system:monitor:channel20MHz:11bg"};
    if (mode == "2" && width == "0")
        return {ListChoice::list, "system:monitor:channel20MHz:11ng"};
    if (mode == "2" && (width == "1" || width == "2"))
        return {ListChoice::list_if_40MHz, "system:monitor:channel40MHz:11ng"};
    return {ListChoice::none, {}};
}

// Example: "Auto;1/2412;6/2437" gives "Auto", "1/2412" and "6/2437". A trailing ';' adds no empty
// entry, but ";;" yields one. The views point into `list`, so its text must outlive them.
std::vector<std::string_view> channel_entries(std::string_view list)
{
    std::vector<std::string_view> entries;
    while (!list.empty()) {
        const std::size_t end = list.find(';');
        entries.push_back(list.substr(0, end));
        // npos ends the loop after the last entry; otherwise the rest starts just past the ';'.
        list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
    }
    return entries;
}

// Matching is by text, not number: against "6/2437" the argument "6" matches and is returned as
// "6", while "06" matches nothing. Only "auto" matches the "Auto" entry, and it returns "0".
std::optional<std::string> match_channel(std::string_view list, std::string_view arg)
{
    for (std::string_view entry : channel_entries(list)) {
        if (entry == "Auto") {
            if (arg == "auto")
                return std::string("0");
            continue;
        }
        // An entry without a '/' is compared whole, since find returns npos and substr then takes
        // the entire entry.
        if (entry.substr(0, entry.find('/')) == arg)
            return std::string(arg);
    }
    return std::nullopt;
}

bool channel_in_list(std::string_view list, std::string_view channel)
{
    // Automatic ("0") is accepted without looking at the list.
    if (channel == "0")
        return true;
    // Bracketing the channel with ';' and '/' keeps "1" from matching "11/2462".
    return list.find(";" + std::string(channel) + "/") != std::string_view::npos;
}

// Returns 0 or 1 for width "0" and 2 or 3 for widths "1" and "2"; gi is 0 for guard interval "0"
// and 1 for "800". Any other width or interval gives -1. Example: "0" with "800" gives 1.
int mcs_column(std::string_view width, std::string_view guard_interval)
{
    const int gi = guard_interval == "0" ? 0 : guard_interval == "800" ? 1 : -1;
    if (gi < 0)
        return -1;
    if (width == "0")
        return gi;
    if (width == "1" || width == "2")
        return 2 + gi;
    return -1;
}

// There is no range check: callers pass an index from 0 to 15 and a column from mcs_column other
// than -1.
std::string_view mcs_rate_text(int index, int column) { return kMcsRates[index][column]; }

// ---- helpers on the store --------------------------------------------------

int is_supported_40MHz_channel(int radio)
{
    auto country = read_one("system:basicSettings:sysCountryRegion");
    if (!country || country->empty())
        return 0;
    // An unread or empty country counts as no 40 MHz. Otherwise this radio's per-country monitor
    // key must read exactly "yes".
    auto allowed = read_one("system:monitor:40MhzSupport:wlan" + std::to_string(radio) + ":" + *country);
    return allowed && *allowed == "yes" ? 1 : 0;
}

std::optional<std::string> get_channel_list(int radio)
{
    // Only radio 0 has lists; any other radio gets nothing, with no message.
    if (radio != 0)
        return std::nullopt;
    auto mode = read_one(wlan_key("operateMode"));
    if (!mode || mode->empty())
        return std::nullopt;
    // Read failures and the no-list cases return nothing here without a message from this
    // function; only an empty list is reported.
    auto read = channel_list_for(*mode);
    if (read.list && read.list->empty()) {
        say(kNoChannelForMode);
        return std::nullopt;
    }
    return read.list;
}

int valid_channel(int radio, std::string_view mode)
{
    if (radio != 0)
        return -1;
    // Unlike get_channel_list, the mode comes from the caller, so a mode that is not yet stored
    // can be checked.
    auto read = channel_list_for(mode);
    if (read.failed)
        return -1;
    if (!read.list)
        return 0;
    if (read.list->empty()) {
        say(kNoChannelForMode);
        // An empty list still returns 1 after the message, so add_mode_followers leaves the
        // channel unchanged.
        return 1;
    }
    auto channel = read_one(wlan_key("channel"));
    if (!channel || channel->empty())
        return -1;
    return channel_in_list(*read.list, *channel) ? 1 : 0;
}

void rate(int radio)
{
    if (radio != 0)
        return;
    auto mode = read_one(wlan_key("operateMode"));
    if (!mode || mode->empty())
        return;
    // This is the same refusal as in config_wlan_rate; a missing mode prints nothing.
    if (*mode != "0" && *mode != "1") {
        say(kNoRateIn11ng);
        return;
    }
    // The 11bg list breaks its line after the ninth choice.
    int shown = 0;
    for (const DataRate& r : kRates) {
        if (*mode == "0" && !r.in_11b)
            continue;
        // Example in 11bg: "24Mbps" is the tenth word (shown is 9) and starts the second line. 11b
        // shows five words and never wraps.
        std::fputs(shown++ == 9 ? "\n\t" : "\t", stdout);
        std::fwrite(r.word.data(), 1, r.word.size(), stdout);
    }
    std::putchar('\n');
}

void show_mcsrate(int radio)
{
    if (radio != 0)
        return;
    auto width = read_one(wlan_key("channelWidth"));
    auto gi = read_one(wlan_key("guardInterval"));
    auto mode = read_one(wlan_key("operateMode"));
    // All three values must be read and non-empty, or nothing is printed.
    if (!width || !gi || !mode || width->empty() || gi->empty() || mode->empty())
        return;
    // Only 20 MHz with mode 0 or 1 is refused; with a wider stored width the table is printed
    // whatever the mode.
    if (*width == "0" && (*mode == "0" || *mode == "1")) {
        say(" mcs rate is not available in 11b or 11bg mode");
        return;
    }
    const int column = mcs_column(*width, *gi);
    if (column < 0)
        return;
    // The "best" row has no index; config_wlan_mcsrate stores it as 99.
    std::printf("\n\tbest\n");
    for (int i = 0; i < 16; ++i) {
        const std::string_view r = mcs_rate_text(i, column);
        std::printf("\t%d\t%.*s Mbps\n", i, static_cast<int>(r.size()), r.data());
    }
    std::printf("\n");
}

// ---- handlers ---------------------------------------------------------------

void config_wlan_radio(std::string& cmd)
{
    auto arg = argument_or_usage(cmd, kArg, "config interface wlan 2.4GHz radio");
    // The command ends here when argument_or_usage returns nothing, before any store read.
    if (!arg)
        return;
    const ReadAhead ahead(gate_keys(cmd, kNoGate, {kScheduleKey, kRadioStatusKey}));
    // kErrTight goes to every read and to the write of this command.
    auto schedule = read_one(kScheduleKey, kErrTight);
    if (!schedule)
        return;
    if (*schedule == "1") {
        say("\nDisable wireless schedularstatus before configuring the radio status ");
        return;
    }
    auto code = parse_choice(*arg, kEnableDisable, "enter a valid option");
    if (!code)
        return;
    auto current = read_one(wlan_key("radioStatus"), kErrTight);
    if (!current)
        return;
    // Disabling a radio that is already disabled is refused; enabling an enabled one writes it
    // again.
    if (*current == "0" && *code == "0") {
        say("radio is already disabled");
        return;
    }
    write_and_save(wlan_key("radioStatus"), *code, kErrTight);
}

void config_wlan_mode(std::string& cmd)
{
    // Every channel list is added to the read-ahead because add_mode_followers may run
    // valid_channel.
    const ReadAhead ahead(with_channel_lists(gate_keys(cmd, kRadioGate, {kDataRateKey, kScheduleKey, kChannelKey})));
    if (!pass_gates(cmd, kRadioGate))
        return;
    auto arg = argument(cmd, kArg);
    if (!arg) {
        say("11b\t11bg\t11ng");
        return;
    }
    // The current rate is read before the schedule check, for the 11b rate test in
    // add_mode_followers.
    auto rate_now = read_one(wlan_key("dataRate"));
    if (!rate_now)
        return;
    auto schedule = read_one(kScheduleKey);
    if (!schedule)
        return;
    if (*schedule == "1") {
        say("\nDisable wireless schedular status before configuring the mode ");
        return;
    }
    static constexpr Choice modes[] = {{"11b", "0"}, {"11bg", "1"}, {"11ng", "2"}};
    auto code = parse_choice(*arg, modes, "enter a valid option");
    if (!code)
        return;
    // The mode and all its follow-on lines go to the store in one buffer, and the save runs only
    // when store_set_buffer succeeds.
    std::string text;
    add_line(text, wlan_key("operateMode"), *code);
    add_mode_followers(text, *code, *rate_now);
    if (store_set_buffer(text))
        store_save();
}

void config_wlan_operation_mode(std::string& cmd)
{
    const ReadAhead ahead(gate_keys(cmd, kRadioGate, {kChannelKey}));
    if (!pass_gates(cmd, kRadioGate))
        return;
    auto arg = argument(cmd, kArg);
    if (!arg) {
        say("\tap\tclient\tp2p\tp2p-ap\tp2mp\tp2mp-ap");
        return;
    }
    // "p2mp" stores "4" and "p2mp-ap" stores "3", so the codes do not follow the listed order.
    static constexpr Choice modes[] = {{"ap", "0"},   {"p2p", "1"},     {"p2p-ap", "2"},
                                       {"p2mp", "4"}, {"p2mp-ap", "3"}, {"client", "5"}};
    auto code = parse_choice(*arg, modes, "enter a valid option");
    if (!code)
        return;
    const bool in_client = shell::client_mode();
    // Choosing client while already in client mode does nothing.
    if (*code == kStoredClient && in_client)
        return;
    // Entering client mode, or going from client to ap, asks to confirm a reboot, and declining
    // stops before any write. Any other move out of client mode writes without asking and then
    // reboots.
    if (*code == kStoredClient || (*code == kStoredAp && in_client)) {
        if (!confirm_reboot("Changes will be applied only after rebooting"))
            return;
    }
    auto channel = read_one(wlan_key("channel"));
    if (!channel)
        return;
    // With channel "0" (auto), only the ap and client codes get through.
    if (*channel == "0" && *code != kStoredAp && *code != kStoredClient) {
        say("ERROR: as channel is set to 'auto', only 'ap/client' mode is allowed as operation-mode");
        return;
    }
    write_and_save(wlan_key("apMode"), *code);
    // Client mode is entered and left only through a restart, also when
    // the write failed.
    if (*code == kStoredClient || in_client)
        reboot_device();
}

void config_wlan_channel(std::string& cmd)
{
    const ReadAhead ahead(with_channel_lists(gate_keys(cmd, kClientGate | kRadioGate, {kModeKey})));
    if (!pass_gates(cmd, kClientGate | kRadioGate))
        return;
    auto arg = argument(cmd, kArg);
    if (!arg) {
        auto list = get_channel_list(0);
        if (!list)
            return;
        // The "Auto" entry is shown as "auto" only when check_apmode(0) returns 1, the same test
        // that admits a typed "auto" below.
        const bool auto_allowed = check_apmode(0) == 1;
        for (std::string_view entry : channel_entries(*list)) {
            if (entry != "Auto")
                std::printf("\t%.*s\n", static_cast<int>(entry.size()), entry.data());
            else if (auto_allowed)
                std::printf("\tauto\n");
        }
        return;
    }
    if (*arg == "auto") {
        if (check_apmode(0) != 1) {
            say("ERROR: channel 'auto' not allowed when AP is operating in p2p, p2p-ap, p2mp or "
                "p2mp-ap mode");
            return;
        }
    } else {
        // Two ranges with their own messages: below 0 or from 170 up, then 15 to 169.
        const int n = checked_int(*arg);
        if (n < 0 || n >= 170) {
            say("enter a valid value");
            return;
        }
        if (n >= 15) {  // 2.4 GHz channels are 1 to 14
            say("Enter a valid value");
            return;
        }
    }
    // The typed value is accepted only when the list for the stored mode and width holds it.
    auto list = get_channel_list(0);
    if (!list)
        return;
    auto code = match_channel(*list, *arg);
    if (!code) {
        say("enter valid value");
        return;
    }
    // Stores "0" for auto and otherwise the typed text, such as "6".
    write_and_save(wlan_key("channel"), *code);
}

void config_wlan_channelwidth(std::string& cmd)
{
    const ReadAhead ahead(gate_keys(cmd, kClientGate | kRadioGate | kLegacyGate, {kCountryKey}));
    if (!pass_gates(cmd, kClientGate | kRadioGate | kLegacyGate))
        return;
    auto arg = argument(cmd, kArg);
    if (!arg) {
        auto mode = read_one(wlan_key("operateMode"));
        if (!mode)
            return;
        // With no argument, 40 and dynamic are listed only for an 11n mode whose country allows 40
        // MHz; 20 is always offered.
        const bool wide = is_11n(*mode) && is_supported_40MHz_channel(0) == 1;
        say(wide ? "\t20\t40\tdynamic" : "\t20");
        return;
    }
    static constexpr Choice widths[] = {{"20", "0"}, {"40", "1"}, {"dynamic", "2"}};
    auto code = parse_choice(*arg, widths, "enter a valid option");
    if (!code)
        return;
    auto mode = read_one(wlan_key("operateMode"));
    if (!mode)
        return;
    // Width "0" (20 MHz) is stored without looking at the mode; "40" and "dynamic" need an 11n
    // mode and 40 MHz permission.
    if (*code != "0") {
        if (*mode == "0" || *mode == "1" || *mode == "3") {
            say("error: channelwidth 40MHz and dynamic 20/40 are not allowed in wlan-mode 11b,11bg "
                "and 11a");
            return;
        }
        if (!is_11n(*mode))
            return;  // no mode stored: nothing to decide from
        if (is_supported_40MHz_channel(0) != 1) {
            say("error: channelwidth static 40MHz and dynamic 20/40 is not supported");
            return;
        }
    }
    std::string text;
    add_line(text, wlan_key("channelWidth"), *code);
    if (store_set_buffer(text))
        store_save();
}

void config_wlan_rate(std::string& cmd)
{
    const ReadAhead ahead(gate_keys(cmd, kClientGate | kRadioGate, {kModeKey}));
    if (!pass_gates(cmd, kClientGate | kRadioGate))
        return;
    auto arg = argument(cmd, kArg);
    if (!arg) {
        rate(0);
        return;
    }
    auto mode = read_one(wlan_key("operateMode"));
    if (!mode)
        return;
    if (*mode != "0" && *mode != "1") {
        say(kNoRateIn11ng);
        return;
    }
    for (const DataRate& r : kRates) {
        // The 11b rows are accepted in both modes and the others only in 11bg ("1"). Example:
        // "6Mbps" in 11b falls through to the error.
        if (r.word == *arg && (r.in_11b || *mode == "1")) {
            // Stores the code, so "11Mbps" is stored as "22".
            write_and_save(wlan_key("dataRate"), r.code);
            return;
        }
    }
    say("enter a valid value");
}

void config_wlan_mcsrate(std::string& cmd)
{
    static constexpr std::string_view path = "config interface wlan 2.4GHz mcsrate";
    const ReadAhead ahead(gate_keys(cmd, kClientGate | kRadioGate, {kModeKey}));
    if (!pass_gates(cmd, kClientGate | kRadioGate))
        return;
    auto arg = argument(cmd, kArg);
    if (!arg) {
        shell::help(path);
        std::fputs("\tIndex\tData-rate", stdout);
        show_mcsrate(0);
        return;
    }
    const bool best = *arg == "best";
    // "best" becomes 99, which passes the range test as a marker; any other value must be 0 to 15.
    const int index = best ? 99 : checked_int(*arg);
    if ((index < 0 || index > 15) && index != 99) {
        say("enter a valid value");
        return;
    }
    auto mode = read_token(wlan_key("operateMode"));
    if (!mode)
        return;
    // Only 11ng ("2") takes an MCS rate. Mode "4", which is_11n accepts, is refused here.
    if (*mode != "2") {
        say("Mcsrate is not applicable to the present mode");
        return;
    }
    // The index is stored as typed, and "best" as "99".
    write_and_save(wlan_key("mcsRate"), best ? std::string_view("99") : std::string_view(*arg));
}

namespace {

// Typed "external" stores "1" and "internal" stores "0".
constexpr Choice kAntennas[] = {{"external", "1"}, {"internal", "0"}};

// 11dSupport is gated by both the client and the radio checks, while the antenna setting is gated
// by the radio check only.
constexpr Setting kCountryIE =
    on_off_setting("config interface wlan 2.4GHz 11dSupport", kArg, kClientGate | kRadioGate, "enter a valid option",
                   "system:wlanSettings:wlanSettingTable:wlan0:11dSupport");

constexpr Setting kAntenna =
    choice_setting("config interface wlan 2.4GHz antenna", kArg, kRadioGate, kAntennas, "error: Enter a valid option",
                   "system:wlanSettings:wlanSettingTable:wlan0:antenna")
        .errors(kErrSpaced);

}  // namespace

// Each handler passes the whole command line to apply_setting together with its Setting.
void config_wlan_countryIE(std::string& cmd) { apply_setting(kCountryIE, cmd); }
void config_wlan_antenna(std::string& cmd) { apply_setting(kAntenna, cmd); }

}  // namespace commands

// Radio helpers shared with the tuning commands and the wireless displays:
// the daemon's channel lists, the 40 MHz permission, the rate choices and the
// MCS rate table. The lists are the daemon's; nothing here decides which
// channel a country allows.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace commands {

// The value of the channel list that fits the current mode and width
// ("Auto;1/2412;..."), or nothing after printing why there is none.
std::optional<std::string> get_channel_list(int radio);
// Whether the stored channel is in the list of wireless mode `mode` at the
// current width: 1 yes, 0 no, -1 when it could not be read.
int valid_channel(int radio, std::string_view mode);
// 1 when the stored country allows 40 MHz channels.
int is_supported_40MHz_channel(int radio);
// Prints the data rates offered in the current mode.
void rate(int radio);
// Prints the MCS table for the current width and guard interval.
void show_mcsrate(int radio);

// Pure parts, for the helpers above and their tests.

// The monitor key of the channel list for a wireless mode and width. The
// 40 MHz list is there only when the country allows 40 MHz, which the
// caller asks the store.
enum class ListChoice { none, list, list_if_40MHz };
struct ChannelListKey {
    ListChoice choice;
    std::string_view key;  // empty for none
};
ChannelListKey channel_list_key(std::string_view mode, std::string_view width);

// The ";"-separated entries of a channel list, in order.
std::vector<std::string_view> channel_entries(std::string_view list);
// The code stored for `arg` when the list holds it: "0" for "auto" against
// the "Auto" entry, else the argument itself when an entry's part before "/"
// equals it as text.
std::optional<std::string> match_channel(std::string_view list, std::string_view arg);
// Whether channel text `channel` ("0" automatic) is in `list`.
bool channel_in_list(std::string_view list, std::string_view channel);

// The MCS column for a width and guard interval: 0..3, or -1 for none.
int mcs_column(std::string_view width, std::string_view guard_interval);
std::string_view mcs_rate_text(int index, int column);

}  // namespace commands

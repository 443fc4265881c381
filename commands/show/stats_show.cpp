// Traffic counters of the radio and of the wired LAN port, as the daemon
// publishes them: read one key at a time and printed as text, never as
// numbers, in cells of 14 columns. A counter that cannot be read is an
// empty cell; nothing here reports a store error.
#include <array>
#include <cstdio>
#include <span>
#include <string>

#include "handlers.h"
#include "show/show_common.h"

namespace commands {
namespace {

struct Counter {
    std::string_view label, key;
};

constexpr std::array<Counter, 11> kWlanCounters = {{
    {"Rxunipkt", "system:monitor:stats:wlan0:wlanRecvUnicastPacket"},
    {"Txunipkt", "system:monitor:stats:wlan0:wlanTransUnicastPacket"},
    {"Rxbrpkt", "system:monitor:stats:wlan0:wlanRecvBroadcastPacket"},
    {"Txbrpkt", "system:monitor:stats:wlan0:wlanTransBroadcastPacket"},
    {"Rxmultipkt", "system:monitor:stats:wlan0:wlanRecvMulticastPacket"},
    {"Txmultipkt", "system:monitor:stats:wlan0:wlanTransMulticastPacket"},
    {"Rxpkt", "system:monitor:stats:wlan0:wlanRecvPacket"},
    {"Txpkt", "system:monitor:stats:wlan0:wlanTransPacket"},
    {"Rxbytes", "system:monitor:stats:wlan0:wlanRecvBytes"},
    {"Txbytes", "system:monitor:stats:wlan0:wlanTransBytes"},
    {"NumberOfAssociatedClients", "system:monitor:radioApStatus:wlan0:numberOfStations"},
}};

constexpr std::array<Counter, 4> kLanCounters = {{
    {"Rxpkt", "system:monitor:stats:lan:lanRecvPacket"},
    {"Txpkt", "system:monitor:stats:lan:lanTransPacket"},
    {"Rxbytes", "system:monitor:stats:lan:lanRecvBytes"},
    {"Txbytes", "system:monitor:stats:lan:lanTransBytes"},
}};

// A counter's text keeps at most 24 characters.
constexpr std::size_t kValueMax = 24;

std::string counter_value(std::string_view key)
{
    return show::quiet_token(key).substr(0, kValueMax);
}

void cell(std::FILE* out, std::string_view text)
{
    std::fprintf(out, "%-14.*s", int(text.size()), text.data());
}

// One line of labels and one of their values.
void label_and_value_lines(std::FILE* out, std::span<const Counter> counters, std::span<const std::string> values)
{
    for (const Counter& c : counters)
        cell(out, c.label);
    std::fputs("\n", out);
    for (const std::string& v : values)
        cell(out, v);
    std::fputs("\n", out);
}

}  // namespace

void show_wlan_statistics(std::string& cmd)
{
    show::Listing listing(cmd);
    std::FILE* out = listing.out();
    std::array<std::string, kWlanCounters.size()> values;
    for (std::size_t i = 0; i < kWlanCounters.size(); ++i)
        values[i] = counter_value(kWlanCounters[i].key);
    const std::span<const Counter> counters(kWlanCounters);
    const std::span<const std::string> v(values);
    label_and_value_lines(out, counters.subspan(0, 5), v.subspan(0, 5));
    label_and_value_lines(out, counters.subspan(5, 5), v.subspan(5, 5));
    // The client count's label only when the count was read; an empty cell
    // otherwise.
    cell(out, values[10].empty() ? std::string_view() : kWlanCounters[10].label);
    std::fputs("\n", out);
    cell(out, values[10]);
    std::fputs("\n", out);
    listing.finish();
}

void show_eth_statistics(std::string& cmd)
{
    if (shell::client_mode())
        return;
    show::Listing listing(cmd);
    std::array<std::string, kLanCounters.size()> values;
    for (std::size_t i = 0; i < kLanCounters.size(); ++i)
        values[i] = counter_value(kLanCounters[i].key);
    label_and_value_lines(listing.out(), kLanCounters, values);
    listing.finish();
}

}  // namespace commands

// The read-only monitor keys under "system:monitor:", derived as the device
// would derive them: the device's fixed facts (etc/device-info) as they
// stand, the address in use, the regulatory lists for the country that is
// set, the current channel, traffic counters that only grow, and the
// neighbour and station lists that the radio sees.
//
// Member lists follow the layout the shell's list displays read: the list
// key holds the members' identifiers joined by ";", and a get of the list
// key, ":" and an identifier answers with the member's own line followed by
// one line per field. Field values that the displays shorten by one
// character end in an escaped blank, and a unit travels as a third word
// whose backslashes stand for blanks.
//
// No I/O; the clock is passed in. Nothing here can be set by a client.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store.h"

namespace confd {

inline constexpr std::string_view kMonitorPrefix = "system:monitor:";

struct MonitorLine {
    std::string key;
    std::string text;     // the encoded reply line, newline included
    bool member = false;  // a list member: a get also returns its field lines
};

// Which lines a caller wants: all of them, those under a name, or a get of
// one name (a list member brings its fields along).
struct MonitorQuery {
    enum Mode { all, subtree, get } mode = all;
    std::string_view name;
};

namespace detail {
struct Out;
}

class Monitor {
public:
    // `facts`: the keys of etc/device-info with their values.
    explicit Monitor(std::vector<std::pair<std::string, std::string>> facts);

    // Moves the traffic counters on to `uptime_s` seconds, at the rates the
    // current settings give (more stations, more traffic).
    void advance(const Settings& s, double uptime_s);

    // Every monitor line; list members are each followed by their fields.
    std::vector<MonitorLine> snapshot(const Settings& s, double uptime_s) const;
    // Appends the text of the lines the query selects; only those are built.
    void emit(const Settings& s, double uptime_s, MonitorQuery q, std::string& out) const;

    std::string_view fact(std::string_view key) const;

private:
    void generate(detail::Out& o, const Settings& s, double uptime_s) const;

    std::vector<std::pair<std::string, std::string>> facts_;
    std::uint64_t seed_ = 0;
    double last_s_ = 0;
    double counters_[16] = {};  // fractions kept: polled often, slow rates still grow
};

// The address in use: static settings, or the simulated lease.
struct Addressing {
    std::string ip, mask, gateway, dns1, dns2;
};
Addressing addressing(const Settings& s, std::uint64_t seed);

}  // namespace confd

// The wireless status displays beyond the shared ones of displays.h: the
// blocks of the radio's listing, the WMM lines and the two small displays of
// the system listing. Each writes to the stream it is given; store errors
// always go to standard output.
#pragma once

#include <cstdio>

namespace commands {

// One security profile's block (1 to 8), or in client mode the station
// profile's; radio 0 is wlan0.
void show_wlan_security(int radio, int profile, std::FILE* out);
// One wireless-bridge profile's block (1 to 4).
void show_wlan_repeater_security(int radio, int profile, std::FILE* out);

// The local access-control table, one address a line.
void show_trusted_mac(int radio, std::FILE* out);
// The wmm-status and wmm-powersave lines.
void show_wlan_wmmstatus(int radio, std::FILE* out);
// One line of the AP's (or the stations') parameters of access category 1 to
// 4; nothing in client mode.
void show_wmm_ap_line(int category, std::FILE* out);
void show_wmm_station_line(int category, std::FILE* out);

// The radio's MAC address line, on the terminal.
void show_wlan_mac();
// The current wireless settings of radio 0, when the radio is on.
void show_current_wlan_setting(std::FILE* out);

}  // namespace commands

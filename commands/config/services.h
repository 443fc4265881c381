// What the service commands share (remote management, SNMP, RADIUS, time,
// DHCP server, syslog, HTTP redirect): the address range and the server and
// web address checks.
//
// Everything prints its own refusals on standard output; nothing here builds
// a command line or a path from what the operator typed.
#pragma once

#include <string_view>

#include "config/conventions.h"

namespace commands {

// 0 when `start` is below `end` as 32-bit addresses; 1 otherwise (equal, or
// either one not an address).
int check_ip_range(std::string_view start, std::string_view end);
// 0 when the text may name a server or web page: a name of letters and dots,
// a scheme ("http://", "https://", "ftp://") and a name, or a usable dotted
// address, alone or behind a scheme; 1 otherwise. The address checks print
// their reasons.
int check_url(std::string_view text);

}  // namespace commands

// Address and name checks of the identity commands, shared with the other
// address-taking handlers (remote management, time, DHCP server, syslog).
#pragma once

#include <string_view>

namespace commands {

// 0 when `name` may be the AP name, non-zero when not: letters, digits and
// "-" only, not ending in "-", not all digits. `len` is the name's length.
int isValidApName(std::string_view name, std::size_t len);

// 1 when the dotted address (already of valid form) may be a host address;
// 0 after printing why not (reserved, multicast, loopback, class E).
int checkIpClass(std::string_view address);

}  // namespace commands

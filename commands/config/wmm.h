// The WMM flag test that the access-category commands and the U-APSD
// command share.
#pragma once

#include <string_view>

namespace commands {

// 1 when WMM support of interface `iface` ("wlan0") is off; 0 when it is on;
// -1 when the flag could not be read (the store error has been printed).
// Callers go on only on 0.
int wmm_status_check(std::string_view iface);

// True when WMM support of wlan0 is on; otherwise false after printing the
// refusal (or the store error).
bool wmm_support_on();

}  // namespace commands

// The WMM flag test that the access-category commands and the U-APSD
// command share.
#pragma once

#include <string_view>

namespace commands {

// True when WMM support of wlan0 is on; otherwise false after printing the
// refusal (or the store error).
bool wmm_support_on();

}  // namespace commands

// What the radio tuning and profile commands need of the device model: the
// manufacturing record and the product identifier found in it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace commands {

// The output of the device's manufacturing-record utility, run with an
// argument vector and read over a pipe; nothing when it could not be
// started (the callers say so in their own words). A utility that fails
// prints nothing, which reads as a record without the identifier.
std::optional<std::string> read_manufacturing_record();

// What the model test compares: the third blank- or tab-separated field of
// the first record line that holds "productid" in any case, cut to its
// first five characters; "" when there is no such line or field.
std::string product_identifier(std::string_view record);

// The models whose commands differ, by their product identifier. KV530's
// client isolation and security separation also tell unicast from multicast.
inline constexpr std::string_view kModelKV530 = "KV530";

}  // namespace commands

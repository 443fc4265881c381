// The device's model, as the commands whose behaviour depends on it learn
// it: from the manufacturing record that the device's record utility prints,
// started with an argument vector and read over a pipe (no shell, no file in
// /tmp between the two).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace commands {

// The models whose commands differ, by their product identifier. KV530's
// client isolation and security separation also tell unicast from multicast,
// and its last security profile cannot be switched by the operator.
inline constexpr std::string_view kModelKV530 = "KV530";

// The record utility's output; nothing when it could not be started. A
// utility that fails prints nothing, which reads as a record without the
// identifier.
std::optional<std::string> read_manufacturing_record();

// The third blank- or tab-separated field of the first record line that
// holds "productid" in any case, cut to its first five characters; "" when
// there is no such line or field.
std::string product_identifier(std::string_view record);

// Whether the device is `model`; nothing after printing "Error in opening
// the file" when the record could not be read.
std::optional<bool> is_model(std::string_view model);

}  // namespace commands

// The pure part of the radio tuning commands that depends on the device
// model: finding the product identifier in the manufacturing record.
#pragma once

#include <string>
#include <string_view>

namespace commands {

// What the model test compares: the third blank- or tab-separated field of
// the first record line that holds "productid" in any case, cut to its
// first five characters; "" when there is no such line or field.
std::string product_identifier(std::string_view record);

}  // namespace commands

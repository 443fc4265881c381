// The wireless-bridge gate and the MAC address checks that the bridge and
// MAC-clone commands share. The checks are pure: text in, answer out.
#pragma once

#include <string>
#include <string_view>

namespace commands {

// 1 when bridge profile `profile` (from 1) may be configured in the stored
// operation mode; 0 after printing why not; -1 when the mode is unreadable.
int check_apmode_wds(int radio, int profile);

// Six ":"-separated fields of exactly two hexadecimal digits.
bool mac_fields_ok(std::string_view mac);
// Whether the first 17 characters of a stored address (any separator) name
// the same address as the typed text (":" separators), letters in any case.
bool same_mac_text(std::string_view stored_mac, std::string_view typed);
// The typed address with "-" separators, letters upper-cased when `upper`.
std::string dashed_mac(std::string_view mac, bool upper);
// Whether the typed address is `digit` in every place ("0" for all zeros,
// "f" for broadcast), in either case, with ":" separators.
bool is_mac_of(std::string_view mac, char digit);

// The refusals of a typed address, checked in this order: the number of
// ":" fields, broadcast (and all zeros where it counts as broadcast), two
// hexadecimal digits a field, a group address.
struct MacChecks {
    std::string_view wrong_count;  // refusal for other than six fields
    bool zero_is_broadcast;
};
// The refusal text, or "" when the address passes.
std::string_view mac_refusal(std::string_view mac, const MacChecks& checks);

}  // namespace commands

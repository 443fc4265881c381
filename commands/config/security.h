// What the security-profile, station-profile and wireless-bridge commands
// share: which record a command addresses, the operation-mode gates, the
// sealing of secrets and the one write that stores a WEP key type or pass
// phrase together with the keys generated from it.
//
// Secrets (keys, pass phrases, pre-shared keys) leave here only sealed by the
// device's encryption tool; nothing here prints one.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/conventions.h"

namespace commands {

// The WEP key types, as typed and as stored.
inline constexpr Choice kWepKeyTypes[] = {{"64", "64"}, {"128", "128"}, {"152", "152"}};

// ---- addressing --------------------------------------------------------------

// A security profile ("vap0".."vap7") or the station profile ("sta0") named by
// tokens 5 and 6 of a command.
struct ProfileRef {
    bool station = false;  // token 5 "station-profile"
    int number = 0;        // N, counted from 1
    std::string record;    // "system:vapSettings:vapSettingTable:wlan0:vap0", no final colon
    std::string name;      // "vap0".."vap7" or "sta0"
    std::string key(std::string_view last) const { return record + ":" + std::string(last); }
};
// Nothing unless token 5 is "security-profile" with N 1..8 or
// "station-profile" with N 1.
std::optional<ProfileRef> profile_of(std::string_view cmd);

// Bridge profile N (1..4) from token 7: "system:wdsSettings:wdsSettingTable:wlan0:wds{N-1}".
std::optional<std::string> bridge_record_of(std::string_view cmd);

// The command's own path: its first `words` tokens, single-spaced.
std::string command_path(std::string_view cmd, int words);

// Token `n` as the argument, or the rest of the line from it when `spaced`.
// Nothing after printing the usage of the `words`-word path when it is "?",
// or when it is missing or empty and `missing_list` is empty; otherwise
// `missing_list` is printed for a missing argument.
std::optional<std::string> profile_argument(std::string_view cmd, int n, int words, bool spaced,
                                            std::string_view missing_list = {});

// ---- gates -------------------------------------------------------------------

// The operation mode in the store (not the one the shell started in, which
// changes only with a reboot); nothing after printing a read error, or
// when there is no value.
std::optional<std::string> stored_operation_mode(int radio);
// 1 when the stored operation mode allows security profiles; 0 (refused, in
// p2p and p2mp) or -1 (unreadable) otherwise.
int check_apmode_vap(int radio);
// Which of the optional gates a profile command passes.
struct ProfileGates {
    bool client_gate = false;  // refused in client mode
    bool status_gate = true;   // security profile N must be enabled
};
// The client-mode gate (when asked), radio on, profiles allowed by the
// operation mode, the profile from the command, and the status gate.
std::optional<ProfileRef> security_gates(std::string_view cmd, ProfileGates gates);
// What the gates and checks of a profile command read, for its ReadAhead.
std::vector<std::string> profile_reads(std::string_view cmd);

// The gates, then the argument of a profile command (token 8, or the rest of
// the line when `spaced`), as profile_argument() takes it.
struct ProfileArgument {
    ProfileRef profile;
    std::string text;
};
std::optional<ProfileArgument> profile_command(std::string_view cmd, ProfileGates gates, bool spaced = false,
                                               std::string_view missing_list = {});
// Client mode takes the station profile only, the other modes the security
// profiles only; false after printing the refusal.
bool mode_allows(const ProfileRef& p);
// False after printing `refusal` when the profile has no encryption; false
// also when its encryption could not be read.
bool encryption_allows(const ProfileRef& p, std::string_view refusal);

// Hexadecimal digits a WEP key of profile N needs for the stored key type
// (the station's in client mode); -1 after saying why when there is none.
int wepkey_len_needed(int radio, int profile);

// 1 when the profile's dynamic VLAN is off, 0 when on, -1 unreadable.
int check_vlan_type(int radio, int profile);
// 1 when the radio's access control or the profile's authentication allows
// dynamic VLAN, 0 when neither does, -1 unreadable.
int check_authentication_type(int radio, int profile);

// ---- secrets -----------------------------------------------------------------

// The text sealed by the encryption tool; nothing after saying so when the
// tool failed.
std::optional<std::string> seal(std::string_view text);
// A stored sealed text back to what the operator typed; nothing when it does
// not open.
std::optional<std::string> open_typed(std::string_view sealed);

// ---- generated WEP keys --------------------------------------------------------

// The keys of one kind of record and how they are named there.
struct WepFamily {
    std::string_view type_key;               // "wepKeyType"
    std::string_view phrase_key;             // "wepPassPhrase"
    std::span<const std::string_view> keys;  // four names, or one for a bridge
    std::string_view phrase_missing;         // printed when no pass phrase is stored
};
extern const WepFamily kProfileWep;
extern const WepFamily kBridgeWep;

// A new key type: with the keys generated from the stored pass phrase, in one
// write and a save. The type is not stored when there is no pass phrase.
void wep_keys_for_type(const WepFamily& family, std::string_view record, std::string_view type);
// A new pass phrase (`sealed` as stored, `typed` for the generator): with the
// keys for the stored key type, in one write and a save.
void wep_keys_for_phrase(const WepFamily& family, std::string_view record, std::string_view sealed,
                         std::string_view typed);

}  // namespace commands

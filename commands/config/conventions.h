// What every configuration handler shares: taking the argument by position,
// the gates (client mode, radio on, 11n mode, ...), the choice and number
// validators, the store calls that print the daemon's errors by name, the
// yes/no confirmation and the reboot. Simple setters are rows of `Setting`
// served by apply_setting().
//
// Everything here prints its own refusals on standard output and returns a
// value that tells the handler whether to go on; nothing ends the shell. The
// operator's tokens and the daemon's replies are untrusted text: they are
// compared and stored, never used to build a command line or a path.
#pragma once

#include <array>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "errors.h"

namespace commands {

// Key prefix of every radio setting; wlan0 is the only radio.
inline constexpr std::string_view kWlan0Key = "system:wlanSettings:wlanSettingTable:wlan0:";
// Stored operation modes ("apMode") that the checks tell apart. The shell's
// own mode is the one it started in: shell::client_mode().
inline constexpr std::string_view kStoredAp = "0";
inline constexpr std::string_view kStoredClient = "5";

// ---- store errors ----------------------------------------------------------

using dbcom::error_code_list;
using dbcom::error_name;
using dbcom::error_number;

// How a handler prints a store error: an optional line with the bare number
// (or the error text as received), then an optional line with the name, each
// framed by its before/after text.
struct ErrorForm {
    std::string_view number_before, number_after;  // skipped when both are empty
    std::string_view name_before, name_after;      // skipped when both are empty
    bool text_as_received = false;                 // the whole text in place of the number
};
inline constexpr ErrorForm kErrStandard{"", "", "error: ", " \n"};
inline constexpr ErrorForm kErrTight{"", "", "error: ", "\n"};
inline constexpr ErrorForm kErrSpaced{"", "", "error : ", "\n"};
inline constexpr ErrorForm kErrNumber{"err ", " \n", "", ""};
inline constexpr ErrorForm kErrNumberThenName{"err ", " \n", "error: ", " \n"};
inline constexpr ErrorForm kErrLeadNumberThenName{" err ", " \n", "error: ", " \n"};
inline constexpr ErrorForm kErrText{"err ", " \n", "", "", true};
inline constexpr ErrorForm kErrLeadText{" err ", " \n", "", "", true};

void report_error(std::string_view err, const ErrorForm& form = kErrStandard);

// ---- store calls on shell::state -------------------------------------------
// Reads give nothing after printing the store's error, and "" when the store
// holds no value for the key. Writes return false after printing the error.
// A read of a key a ReadAhead holds is answered from it.

// The unescaped value (dbcom_get_one).
std::optional<std::string> read_one(std::string_view key, const ErrorForm& form = kErrStandard);
// Token 2 of the raw reply's first line (dbcom_get_buffer), line end excluded.
std::optional<std::string> read_token(std::string_view key, const ErrorForm& form = kErrStandard);

bool store_set(std::string_view key, std::string_view value, const ErrorForm& form = kErrStandard);
bool store_set_buffer(std::string_view text, const ErrorForm& form = kErrStandard);
bool store_save(const ErrorForm& form = kErrStandard);
// Set, and save only when the set succeeded.
bool write_and_save(std::string_view key, std::string_view value,
                    const ErrorForm& form = kErrStandard);

// Appends one "key value\n" line of a multi-key set; the value is escaped.
void add_line(std::string& text, std::string_view key, std::string_view value);

// A typed secret in entity form and escaped, so that it reads back as the
// other free-text values do once opened, then sealed by the encryption
// tool; nothing after printing `failed` when the tool failed (storing the
// empty text would silently drop the secret in use).
inline constexpr std::string_view kSealFailed = "error: encryption of the secret failed";
std::optional<std::string> seal_typed(std::string_view typed, std::string_view failed = kSealFailed);

// ---- values read ahead -------------------------------------------------------
// A command reads its gate values and the settings it checks before it
// writes anything. While a ReadAhead lives, the reads of the keys it was
// given are answered from one multi-name get made when it was made, instead
// of one request each. A write drops what it holds, so that a read after it
// asks the daemon; a get that failed holds nothing, so that each read asks
// and reports its own failure. An inner ReadAhead leaves the outer one's.
class ReadAhead {
public:
    explicit ReadAhead(const std::vector<std::string>& keys);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

private:
    bool owner_ = false;
};

// The reply a get of `key` brings, from the ReadAhead that holds the key or
// else from the daemon; nothing when the get failed (nothing is printed).
std::optional<std::string> quiet_reply(std::string_view key);

// ---- arguments and validators ----------------------------------------------

// Token `n` of the command text; nothing when it is missing, empty or "?".
std::optional<std::string> argument(std::string_view cmd, int n);
// The same, printing the usage of `path` when there is no argument.
std::optional<std::string> argument_or_usage(std::string_view cmd, int n, std::string_view path);

// Prints one message line: the text and a line end.
void say(std::string_view text);

// isint(), but -1 also for numbers too large for an int (isint wraps them).
int checked_int(std::string_view text);

struct Choice {
    std::string_view word;  // what the operator types (case-sensitive)
    std::string_view code;  // what the store keeps
};
inline constexpr Choice kEnableDisable[] = {{"enable", "1"}, {"disable", "0"}};

// The code of `arg`, or nothing after printing `refusal`.
std::optional<std::string_view> parse_choice(std::string_view arg, std::span<const Choice> choices,
                                             std::string_view refusal);
// The value of `arg` within [low, high], or nothing after printing `refusal`.
std::optional<int> parse_number(std::string_view arg, int low, int high, std::string_view refusal);

// The refusals of a dotted address, each family's own words: not four
// "."-separated fields, or a field that is no number from 0 to 255.
struct AddressRefusals {
    std::string_view not_four;
    std::string_view bad_field;
};
inline constexpr AddressRefusals kAddress{"enter valid address ", "enter a valid address"};
inline constexpr AddressRefusals kIpAddress{"enter valid ip address ", "enter a valid ip address"};

// True for four fields of 0 to 255; else prints the refusal that applies.
bool address_fields_ok(std::string_view text, const AddressRefusals& refusals);
// address_fields_ok, then checkIpClass: an address a host may use.
bool host_address_ok(std::string_view text, const AddressRefusals& refusals);

// ---- gates -----------------------------------------------------------------
// A gate answers 1 when the command may go on and 0 when it is refused (after
// printing why); some answer -1 when the setting they look at could not be
// read. Radio indexes: 0 is wlan0, the only radio.

int check_radio(int radio);    // 1 on; 0 off; -1 unknown
int check_mode(int radio);     // 1 an 11n mode; 0 a legacy mode; -1 unknown
int check_apmode(int radio);   // 1 when the stored operation mode is ap or client; silent
// 1 when security profile `profile` (from 1) is enabled, else 0.
int profile_status(int radio, int profile);
// 1 when the first octet of the MAC text has the group bit set.
int is_multicast_mac(std::string_view mac);

// The radio named by token 4 of a wireless command: 0 for "2.4GHz", 1 for
// "5GHz", -1 otherwise.
int radio_of(std::string_view cmd);
// True, after printing the refusal, when the shell runs in client mode.
bool client_mode_refused();

enum Gate : unsigned {
    kNoGate = 0,
    kClientGate = 1u << 0,  // refused in client mode
    kRadioGate = 1u << 1,   // radio of token 4 must be on
    kLegacyGate = 1u << 2,  // refused in the legacy (non-11n) modes
};
// Applies the gates in their fixed order; false when one refused.
bool pass_gates(std::string_view cmd, unsigned gates);
// The keys the gates in `gates` read for `cmd`, then `more`: what a
// ReadAhead for the command fetches.
std::vector<std::string> gate_keys(std::string_view cmd, unsigned gates,
                                   std::initializer_list<std::string_view> more = {});

// ---- confirmation and reboot -------------------------------------------------

// Reads one answer line; 1 only for exactly "yes".
int get_yes_or_no();
// Prints `why` on a line and the reboot question; true when answered yes.
bool confirm_reboot(std::string_view why);
// Runs the device's reboot utility with an argument vector (no shell).
void reboot_device();

// ---- the setter row --------------------------------------------------------

// A setting that only makes sense while a service is on.
struct ServiceGate {
    std::string_view key;      // its on/off setting; empty for no gate
    std::string_view refusal;  // printed when the service is off
};
// False, after printing the refusal, when the gate's service is off ("0");
// a failed read is printed in the standard form and lets the command go on.
bool service_on(const ServiceGate& gate);

// What a setting takes: a word of its choices (the code is stored), a
// number in its range (stored as typed), a dotted host address, or free
// text of the rest of the line, sealed before it is stored.
enum class Kind { choice, number, address, text };

struct Setting {
    std::string_view path;            // TestList name, for the usage
    int token;                        // argument position
    unsigned gates;                   // Gate bits
    Kind kind = Kind::choice;
    std::span<const Choice> choices = {};  // choice: the accepted words
    int low = 0, high = 0;            // number: the range; text: at most `high` characters
    std::string_view refusal = {};    // choice, number, text: printed for a refused argument
    std::string_view not_digits = {};  // number: printed first for other than digits, when set
    AddressRefusals address = kAddress;   // address: what a malformed one is told
    bool (*characters_ok)(std::string_view text) = nullptr;  // text: prints its own refusal
    std::string_view seal_failed = {};    // text: printed when it could not be sealed
    std::string_view key;             // the setting written
    ServiceGate needs = {};           // checked after the argument is there
    // The row's own check after the service gate; prints its refusal.
    bool (*allowed)() = nullptr;
    // Cross-check of the mapped value against other settings; prints its
    // own refusal and returns false to stop.
    bool (*cross_check)(std::string_view code) = nullptr;
    // Printed in place of the usage when the argument is missing.
    std::string_view missing = {};
    ErrorForm form = kErrStandard;            // how store errors are printed
    std::optional<ErrorForm> save_form = {};  // the save's, where it differs
    // Keys the row's own checks read, fetched with the gates' values.
    std::span<const std::string_view> reads = {};

    constexpr Setting errors(ErrorForm set, std::optional<ErrorForm> save = {}) const
    {
        Setting s = *this;
        s.form = set;
        s.save_form = save;
        return s;
    }
    constexpr Setting when(ServiceGate gate) const
    {
        Setting s = *this;
        s.needs = gate;
        return s;
    }
    constexpr Setting checked_by(bool (*check)(), std::span<const std::string_view> keys = {}) const
    {
        Setting s = *this;
        s.allowed = check;
        s.reads = keys;
        return s;
    }
    constexpr Setting cross_checked_by(bool (*check)(std::string_view code)) const
    {
        Setting s = *this;
        s.cross_check = check;
        return s;
    }
    constexpr Setting missing_says(std::string_view text) const
    {
        Setting s = *this;
        s.missing = text;
        return s;
    }
};

// The rows' builders: path, argument token, gates, then what the kind takes.
constexpr Setting choice_setting(std::string_view path, int token, unsigned gates, std::span<const Choice> choices,
                                 std::string_view refusal, std::string_view key)
{
    return {.path = path, .token = token, .gates = gates, .choices = choices, .refusal = refusal, .key = key};
}
constexpr Setting on_off_setting(std::string_view path, int token, unsigned gates, std::string_view refusal,
                                 std::string_view key)
{
    return choice_setting(path, token, gates, kEnableDisable, refusal, key);
}
constexpr Setting number_setting(std::string_view path, int token, unsigned gates, int low, int high,
                                 std::string_view refusal, std::string_view key, std::string_view not_digits = {})
{
    return {.path = path,
            .token = token,
            .gates = gates,
            .kind = Kind::number,
            .low = low,
            .high = high,
            .refusal = refusal,
            .not_digits = not_digits,
            .key = key};
}
constexpr Setting address_setting(std::string_view path, int token, unsigned gates, std::string_view key,
                                  AddressRefusals refusals = kAddress)
{
    return {.path = path, .token = token, .gates = gates, .kind = Kind::address, .address = refusals, .key = key};
}
// Free text of at most `longest` characters, checked by `characters_ok`
// when given, then put in entity form, escaped and sealed.
constexpr Setting sealed_text_setting(std::string_view path, int token, unsigned gates, int longest,
                                      std::string_view too_long, bool (*characters_ok)(std::string_view),
                                      std::string_view seal_failed, std::string_view key)
{
    return {.path = path,
            .token = token,
            .gates = gates,
            .kind = Kind::text,
            .high = longest,
            .refusal = too_long,
            .characters_ok = characters_ok,
            .seal_failed = seal_failed,
            .key = key};
}

// Gates (their values and the row's reads fetched in one get), argument
// (usage when missing), service gate, own check, the kind's check,
// cross-check, then set and save.
void apply_setting(const Setting& row, std::string_view cmd);

}  // namespace commands

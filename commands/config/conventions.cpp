// The handler skeleton: store calls with their error printing, argument and
// validator helpers, gates, the confirmation reader and the reboot. The
// daemon's error texts and values are untrusted: nothing read from the store
// or typed by the operator reaches a command line.
#include "config/conventions.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "command_table.h"
#include "config/identity.h"
#include "device_root.h"
#include "shell.h"
#include "system/utility.h"
#include "tokens.h"

namespace commands {

namespace {

void put(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

}  // namespace

void report_error(std::string_view err, const ErrorForm& form)
{
    if (!form.number_before.empty() || !form.number_after.empty()) {
        const std::string number = std::to_string(error_number(err));
        put(form.number_before);
        put(form.text_as_received ? err : std::string_view(number));
        put(form.number_after);
    }
    if (!form.name_before.empty() || !form.name_after.empty()) {
        put(form.name_before);
        put(error_name(err));
        put(form.name_after);
    }
}

namespace {

// True when the call succeeded; otherwise prints the error in `form`. The
// result code decides, not the error text: a call refused before it was
// sent (no handle) fails with an empty text, which must not read as success
// (it counts as error number 0, like a transport failure), and a daemon's
// diagnostic beside a successful reply is no failure.
bool succeeded(int rc, const std::string& err, const ErrorForm& form)
{
    if (rc == 0)
        return true;
    report_error(err.empty() ? std::string_view("0") : std::string_view(err), form);
    return false;
}

}  // namespace

std::optional<std::string> read_one(std::string_view key, const ErrorForm& form)
{
    std::string value, err;
    if (!succeeded(dbcom::dbcom_get_one(shell::state, key, value, err), err, form))
        return std::nullopt;
    return value;
}

std::optional<std::string> read_token(std::string_view key, const ErrorForm& form)
{
    std::string reply, err;
    if (!succeeded(dbcom::dbcom_get_buffer(shell::state, key, reply, err), err, form))
        return std::nullopt;
    return shell::reply_value(reply).value_or(std::string());
}

bool store_set(std::string_view key, std::string_view value, const ErrorForm& form)
{
    std::string result, err;
    return succeeded(dbcom::dbcom_set_one(shell::state, key, value, result, err), err, form);
}

bool store_set_buffer(std::string_view text, const ErrorForm& form)
{
    std::string result, err;
    return succeeded(dbcom::dbcom_set_buffer(shell::state, text, result, err), err, form);
}

bool store_save(const ErrorForm& form)
{
    std::string result, err;
    return succeeded(dbcom::dbcom_save(shell::state, result, err), err, form);
}

bool write_and_save(std::string_view key, std::string_view value, const ErrorForm& form)
{
    return store_set(key, value, form) && store_save(form);
}

void add_line(std::string& text, std::string_view key, std::string_view value)
{
    text += key;
    text += ' ';
    text += shell::escape_valuestring(value);
    text += '\n';
}

std::optional<std::string> argument(std::string_view cmd, int n)
{
    auto tok = shell::gettoken(cmd, n);
    if (!tok || tok->empty() || *tok == "?")
        return std::nullopt;
    return tok;
}

std::optional<std::string> argument_or_usage(std::string_view cmd, int n, std::string_view path)
{
    auto arg = argument(cmd, n);
    if (!arg)
        shell::help(path);
    return arg;
}

void say(std::string_view text)
{
    put(text);
    std::putchar('\n');
}

int checked_int(std::string_view text)
{
    if (shell::isint(text) < 0)
        return -1;
    long long v = 0;
    for (char c : text) {
        v = v * 10 + (c - '0');
        if (v > INT_MAX)
            return -1;
    }
    return static_cast<int>(v);
}

std::optional<std::string_view> parse_choice(std::string_view arg, std::span<const Choice> choices,
                                             std::string_view refusal)
{
    for (const Choice& c : choices)
        if (c.word == arg)
            return c.code;
    say(refusal);
    return std::nullopt;
}

std::optional<int> parse_number(std::string_view arg, int low, int high, std::string_view refusal)
{
    const int v = checked_int(arg);
    if (v < low || v > high) {
        say(refusal);
        return std::nullopt;
    }
    return v;
}

bool address_fields_ok(std::string_view text, const AddressRefusals& refusals)
{
    if (shell::get_dot_tokens(text) != 4) {
        say(refusals.not_four);
        return false;
    }
    // Four fields always exist once there are three dots; an empty one is
    // no number.
    for (int i = 1; i <= 4; ++i) {
        const int v = checked_int(shell::get_dot_token(text, i).value_or(""));
        if (v < 0 || v > 255) {
            say(refusals.bad_field);
            return false;
        }
    }
    return true;
}

bool host_address_ok(std::string_view text, const AddressRefusals& refusals)
{
    return address_fields_ok(text, refusals) && checkIpClass(text) == 1;
}

// ---- gates -----------------------------------------------------------------

int check_radio(int radio)
{
    if (radio != 0)
        return -1;
    auto v = read_one(std::string(kWlan0Key) + "radioStatus", kErrTight);
    if (!v || v->empty())
        return -1;
    if (*v != "1") {
        say("error: enable radio-setting before configuring parameter");
        return 0;
    }
    return 1;
}

int check_mode(int radio)
{
    if (radio != 0)
        return -1;
    auto v = read_one(std::string(kWlan0Key) + "operateMode", kErrTight);
    if (!v || v->empty())
        return -1;
    if (*v != "2" && *v != "4") {
        say("error: parameter setting not allowed in legacy mode(11b,11bg,11a)");
        return 0;
    }
    return 1;
}

int check_apmode(int radio)
{
    if (radio != 0)
        return 0;
    std::string value, err;
    const int rc = dbcom::dbcom_get_one(shell::state, std::string(kWlan0Key) + "apMode", value, err);
    return rc == 0 && (value == "0" || value == "5") ? 1 : 0;
}

int encryption_none(std::string_view iface, std::string_view profile)
{
    const std::string table = profile == "sta0" ? "system:staSettings:staSettingTable:"
                                                : "system:vapSettings:vapSettingTable:";
    auto v = read_one(table + std::string(iface) + ":" + std::string(profile) + ":encryption");
    if (!v || v->empty())
        return -1;
    return *v == "0" ? 1 : 0;
}

int profile_status(int radio, int profile)
{
    if (profile < 1)
        std::printf("profile_status: Invalid vap num: %d\n", profile);
    const int vap = profile < 1 ? profile : profile - 1;
    auto v = read_one("system:vapSettings:vapSettingTable:wlan" + std::to_string(radio) + ":vap" +
                      std::to_string(vap) + ":vapProfileStatus");
    if (!v || v->empty())
        return 0;
    if (*v == "0") {
        say("error: enable security-profile status before configuring parameter");
        return 0;
    }
    return 1;
}

int is_multicast_mac(std::string_view mac)
{
    auto hex = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    // The group bit is the lowest bit of the first octet: the second digit.
    if (mac.empty() || hex(mac[0]) < 0)
        return 0;
    const int low = mac.size() > 1 ? hex(mac[1]) : -1;
    const int octet = low < 0 ? hex(mac[0]) : hex(mac[0]) * 16 + low;
    return octet & 1;
}

int radio_of(std::string_view cmd)
{
    auto band = shell::gettoken(cmd, 4);
    if (band == "2.4GHz")
        return 0;
    if (band == "5GHz")
        return 1;
    return -1;
}

bool client_mode_refused()
{
    if (!shell::client_mode())
        return false;
    say("error: parameter setting not allowed in client mode");
    return true;
}

bool pass_gates(std::string_view cmd, unsigned gates)
{
    if ((gates & kClientGate) && client_mode_refused())
        return false;
    const int radio = radio_of(cmd);
    if ((gates & kRadioGate) && check_radio(radio) != 1)
        return false;
    if ((gates & kLegacyGate) && check_mode(radio) == 0)
        return false;
    return true;
}

// ---- confirmation and reboot -------------------------------------------------

int get_yes_or_no()
{
    std::fflush(stdout);
    // Byte by byte from the descriptor, so that nothing past this line is
    // taken from the line editor. The whole line is consumed even when it is
    // longer than the 49 characters that are looked at.
    std::string line;
    bool ended = false;
    for (;;) {
        char c;
        const ssize_t n = ::read(0, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;  // a signal is no answer: read again
        if (n != 1)
            break;
        if (c == '\n') {
            ended = true;
            break;
        }
        if (line.size() < 49)
            line.push_back(c);
    }
    return ended && line == "yes" ? 1 : 0;
}

bool confirm_reboot(std::string_view why)
{
    say(why);
    put("Do you want to apply the change and reboot now('yes' or 'no')? ");
    return get_yes_or_no() == 1;
}

void reboot_device()
{
    // A utility that cannot be started is named with the system's reason.
    const std::string path = lx::device_path("/sbin/reboot");
    if (::access(path.c_str(), X_OK) != 0) {
        std::fflush(stdout);
        std::perror(path.c_str());
        return;
    }
    // It returns once the daemon runs the reloaded configuration.
    const UtilityResult r = run_utility(Utility{"/sbin/reboot", {}, std::nullopt, true, 120});
    std::fputs(r.err.c_str(), stderr);
}

// ---- the setter row --------------------------------------------------------

void apply_setting(const Setting& row, std::string_view cmd)
{
    if (!pass_gates(cmd, row.gates))
        return;
    auto arg = argument(cmd, row.token);
    if (!arg) {
        if (row.missing.empty())
            shell::help(row.path);
        else
            say(row.missing);
        return;
    }
    std::string_view code;
    if (!row.choices.empty()) {
        auto c = parse_choice(*arg, row.choices, row.refusal);
        if (!c)
            return;
        code = *c;
    } else {
        if (!parse_number(*arg, row.low, row.high, row.refusal))
            return;
        code = *arg;  // stored as typed
    }
    if (row.cross_check && !row.cross_check(code))
        return;
    write_and_save(row.key, code, row.form);
}

}  // namespace commands

// The handler skeleton: store calls with their error printing, argument and
// validator helpers, gates, the confirmation reader and the reboot. The
// daemon's error texts and values are untrusted: nothing read from the store
// or typed by the operator reaches a command line.
#include "config/conventions.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <map>

#include "command_table.h"
#include "codec.h"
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

// ---- values read ahead -------------------------------------------------------

namespace {

// The open ReadAhead's replies: each key asked, with its line of the reply
// ("" when the daemon sent none), as a get of that key alone would bring it.
std::optional<std::map<std::string, std::string, std::less<>>> held;

const std::string* held_reply(std::string_view key)
{
    if (!held)
        return nullptr;
    auto it = held->find(key);
    return it == held->end() ? nullptr : &it->second;
}

}  // namespace

ReadAhead::ReadAhead(const std::vector<std::string>& keys)
{
    if (keys.empty() || held)
        return;
    std::string text, reply, err;
    for (const std::string& k : keys) {
        text += k;
        text += '\n';
    }
    if (dbcom::dbcom_get_buffer(shell::state, text, reply, err) != 0)
        return;
    owner_ = true;
    held.emplace();
    for (const std::string& k : keys)
        held->try_emplace(k);
    std::string_view rest = reply;
    while (!rest.empty()) {
        const dbcom::NameValue nv = dbcom::parse_namevalue(rest);
        const std::size_t end = nv.rest.value_or(rest.size());
        if (auto it = held->find(nv.name.value_or("")); it != held->end() && it->second.empty())
            it->second = rest.substr(0, end);
        rest.remove_prefix(end);
    }
}

ReadAhead::~ReadAhead()
{
    if (owner_)
        held.reset();
}

std::optional<std::string> quiet_reply(std::string_view key)
{
    if (const std::string* reply = held_reply(key))
        return *reply;
    std::string reply, err;
    if (dbcom::dbcom_get_buffer(shell::state, key, reply, err) != 0)
        return std::nullopt;
    return reply;
}

std::optional<std::string> read_one(std::string_view key, const ErrorForm& form)
{
    if (const std::string* reply = held_reply(key))
        return dbcom::unescape_namevalue_to_value(*reply).value_or(std::string());
    std::string value, err;
    if (!succeeded(dbcom::dbcom_get_one(shell::state, key, value, err), err, form))
        return std::nullopt;
    return value;
}

std::optional<std::string> read_token(std::string_view key, const ErrorForm& form)
{
    std::string reply, err;
    if (const std::string* held_text = held_reply(key))
        reply = *held_text;
    else if (!succeeded(dbcom::dbcom_get_buffer(shell::state, key, reply, err), err, form))
        return std::nullopt;
    return shell::reply_value(reply).value_or(std::string());
}

// Every write drops the values read ahead: what was read before may change.
bool store_set(std::string_view key, std::string_view value, const ErrorForm& form)
{
    held.reset();
    std::string result, err;
    return succeeded(dbcom::dbcom_set_one(shell::state, key, value, result, err), err, form);
}

bool store_set_buffer(std::string_view text, const ErrorForm& form)
{
    held.reset();
    std::string result, err;
    return succeeded(dbcom::dbcom_set_buffer(shell::state, text, result, err), err, form);
}

bool store_save(const ErrorForm& form)
{
    held.reset();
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

std::optional<std::string> seal_typed(std::string_view typed, std::string_view failed)
{
    std::string text(typed);
    shell::encode_octetstring(text);
    std::string sealed = dbcom::db_encrypt(shell::escape_valuestring(text));
    if (sealed.empty()) {
        say(failed);
        return std::nullopt;
    }
    return sealed;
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
    auto reply = quiet_reply(std::string(kWlan0Key) + "apMode");
    const std::string value = reply ? dbcom::unescape_namevalue_to_value(*reply).value_or("") : "";
    return value == kStoredAp || value == kStoredClient ? 1 : 0;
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

std::vector<std::string> gate_keys(std::string_view cmd, unsigned gates, std::initializer_list<std::string_view> more)
{
    std::vector<std::string> keys;
    if (radio_of(cmd) == 0) {  // the gates read nothing for another radio
        if (gates & kRadioGate)
            keys.push_back(std::string(kWlan0Key) + "radioStatus");
        if (gates & kLegacyGate)
            keys.push_back(std::string(kWlan0Key) + "operateMode");
    }
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
}

// ---- confirmation and reboot -------------------------------------------------

int get_yes_or_no()
{
    held.reset();  // what was read before the operator answers may change meanwhile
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

bool service_on(const ServiceGate& gate)
{
    if (gate.key.empty())
        return true;
    auto v = read_one(gate.key);
    if (!v || *v != "0")
        return true;
    say(gate.refusal);
    return false;
}

namespace {

// The argument: token `row.token`, or for text the rest of the line from it.
std::optional<std::string> row_argument(const Setting& row, std::string_view cmd)
{
    if (row.kind != Kind::text)
        return argument(cmd, row.token);
    auto arg = shell::getspacedtoken(cmd, row.token);
    if (!arg || arg->empty() || *arg == "?")
        return std::nullopt;
    return arg;
}

// What is stored for an argument the row takes; nothing after printing why
// it is refused.
std::optional<std::string> stored_value(const Setting& row, const std::string& arg)
{
    switch (row.kind) {
    case Kind::choice: {
        auto code = parse_choice(arg, row.choices, row.refusal);
        return code ? std::optional<std::string>(*code) : std::nullopt;
    }
    case Kind::number:
        if (!row.not_digits.empty() && shell::isint(arg) < 0) {
            say(row.not_digits);
            return std::nullopt;
        }
        if (!parse_number(arg, row.low, row.high, row.refusal))
            return std::nullopt;
        return arg;  // stored as typed
    case Kind::address:
        return host_address_ok(arg, row.address) ? std::optional<std::string>(arg) : std::nullopt;
    case Kind::text:
        break;
    }
    if (row.characters_ok && !row.characters_ok(arg))
        return std::nullopt;
    if (arg.size() > static_cast<std::size_t>(row.high)) {
        say(row.refusal);
        return std::nullopt;
    }
    return seal_typed(arg, row.seal_failed);
}

}  // namespace

void apply_setting(const Setting& row, std::string_view cmd)
{
    std::vector<std::string> keys = gate_keys(cmd, row.gates);
    if (!row.needs.key.empty())
        keys.emplace_back(row.needs.key);
    keys.insert(keys.end(), row.reads.begin(), row.reads.end());
    const ReadAhead ahead(keys);
    if (!pass_gates(cmd, row.gates))
        return;
    auto arg = row_argument(row, cmd);
    if (!arg) {
        if (row.missing.empty())
            shell::help(row.path);
        else
            say(row.missing);
        return;
    }
    if (!service_on(row.needs) || (row.allowed && !row.allowed()))
        return;
    auto value = stored_value(row, *arg);
    if (!value || (row.cross_check && !row.cross_check(*value)))
        return;
    if (store_set(row.key, *value, row.form))
        store_save(row.save_form.value_or(row.form));
}

}  // namespace commands

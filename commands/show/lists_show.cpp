// The neighbours the radio hears or serves: the site survey, the known and
// unknown access points of rogue-AP detection, the trusted stations of the
// local access-control table and the associated stations. The daemon keeps
// each list as one entry naming its members (MAC addresses joined by ";")
// and one entry per member whose lines, from the second on, are its fields;
// the values of most fields carry one extra final character that is dropped.
#include <array>
#include <cstdio>
#include <span>
#include <vector>

#include "config/conventions.h"
#include "handlers.h"
#include "show/lists_show.h"
#include "show/show_common.h"
#include "text.h"

namespace commands {

std::string& replace_dash_with_colon(std::string& text)
{
    // The change is made in place on the caller's string, so "00-11-22" reads "00:11:22" both in
    // the caller's variable and in the returned reference.
    for (char& c : text)
        if (c == '-')
            c = ':';
    return text;
}

namespace {

// show_trusted_stationlist refuses only on the value "0", while check_macaclDb acts only on "1",
// so any other value lets the trusted list print but leaves detected stations unfiltered.
constexpr std::string_view kAccessControlMode = "system:wlanSettings:wlanSettingTable:wlan0:accessControlMode";

// `text` is the whole raw reply and `err` its error text; callers look at an empty `text` first
// and consult `failed()` only then or per member.
struct Reply {
    std::string text, err;
    bool ok = false;
    bool failed() const { return !ok; }
};

// A get whose reply is taken whole; a call refused before it was sent has
// no error text and reads as error number 0.
Reply get(std::string_view key)
{
    Reply r;
    // Success means only that dbcom_get_buffer returned 0; the reply text is kept even when it did
    // not.
    r.ok = dbcom::dbcom_get_buffer(shell::state, key, r.text, r.err) == 0;
    if (!r.ok && r.err.empty())
        r.err = "0";
    return r;
}

// The members named by a list entry's value.
std::vector<std::string> members(const Reply& list)
{
    std::vector<std::string> ids;
    // A reply with no value gives an empty string and so no members; tokens are numbered from 1,
    // and one the helper cannot return is skipped, so the result may be shorter than `n`.
    const std::string value = shell::reply_value(list.text).value_or("");
    const int n = shell::get_colon_tokens(value);
    for (int i = 1; i <= n; ++i)
        if (auto id = shell::get_colon_token(value, i))
            ids.push_back(std::move(*id));
    return ids;
}

// Takes its argument by value, so the caller's id keeps its dashes while the printed copy gets
// colons.
std::string colon_id(std::string id)
{
    return replace_dash_with_colon(id);
}

// Removes the one extra final character a stored value carries; an empty value stays empty.
void drop_last(std::string& v)
{
    if (!v.empty())
        v.pop_back();
}

// Two passes in a row, so two levels of escaping are undone; both station displays apply it to
// every field.
void unescape_twice(std::string& v)
{
    shell::unescape_octetstring(v);
    shell::unescape_octetstring(v);
}

// The name is left-aligned in 20 columns, then the value and the tail follow with no separator;
// `%.*s` prints the tail by its length, so it needs no terminating null.
void print_field(std::FILE* out, std::string_view name, const std::string& value, std::string_view tail = {})
{
    std::fprintf(out, "%-20s%s%.*s\n", std::string(name).c_str(), value.c_str(), int(tail.size()), tail.data());
}

// ---- access-point lists ----------------------------------------------------

constexpr std::array<std::string_view, 14> kApFields = {
    "apMac",    "apSsid",    "apPrivacy",     "apBand",           "apChannel",     "apRate",          "apBcIntrvl",
    "apNumBcn", "apLastBcn", "apGroupCipher", "apPairwiseCipher", "apAuthKeymgmt", "apRsnCapPreauth", "apAuthProto"};

// `fields` counts how many of kApFields print, from the first on, and must not exceed 14; with 9
// the known and unknown lists stop after apLastBcn.
struct ApList {
    std::string_view key;
    std::size_t fields;
    // The survey: client mode only, a member's address line only after a
    // good read, and its last value kept whole.
    bool survey;
    std::string_view ssid_marker, mac_marker;  // lines that hold them (the survey: by position)
};

// The survey leaves both markers empty because its SSID and MAC are found by position (fields 1
// and 0).
constexpr ApList kSurvey{"system:monitor:apList:detectedApTable:wlan0", 14, true, {}, {}};
constexpr ApList kKnown{"system:monitor:apList:knownApTable:wlan0", 9, false, "knownApSsid", "knownApMac"};
constexpr ApList kUnknown{"system:monitor:apList:unknownApTable:wlan0", 9, false, "unknownApSsid", "unknownApMac"};

void print_ap_fields(std::FILE* out, const ApList& list, const std::string& entry)
{
    // Field k sits on line k+2 of the entry, its value being that line's second word; a line
    // without one is skipped, but k still advances, so names stay tied to positions.
    for (std::size_t k = 0; k < list.fields; ++k) {
        const std::string line = shell::get_n_token(entry, int(k) + 2).value_or("");
        auto value = shell::gettoken(line, 2);
        if (!value)
            continue;
        const bool ssid = list.survey ? k == 1 : line.find(list.ssid_marker) != std::string::npos;
        const bool mac = list.survey ? k == 0 : line.find(list.mac_marker) != std::string::npos;
        if (ssid) {
            // The SSID is decoded first and then unescaped once, in that order.
            shell::decode_octetstring(*value);
            shell::unescape_octetstring(*value);
        }
        // Every value loses its last character except the survey's fourteenth (apAuthProto, k =
        // 13); the known and unknown lists trim all nine.
        if (!list.survey || k + 1 != list.fields)
            drop_last(*value);
        print_field(out, kApFields[k], mac ? colon_id(*value) : *value);
    }
}

// False when the list could not be shown (said on the terminal).
bool show_ap_list(std::FILE* out, const ApList& list)
{
    if (list.survey && !shell::client_mode()) {
        std::printf("can't show AP list, AP is not in client mode\n");
        return false;
    }
    const Reply head = get(list.key);
    // Both branches return false, so the caller never finishes the listing when there is nothing
    // to show.
    if (head.text.empty()) {
        if (head.failed())
            report_error(head.err, show::kErrList);
        else
            std::printf("No entries in the Database\n");
        return false;
    }
    for (const std::string& id : members(head)) {
        // The known and unknown lists print a member's address before reading it, so a member
        // whose read comes back empty still shows its address with no fields.
        if (!list.survey)
            std::fprintf(out, "\n%s\n", colon_id(id).c_str());
        const Reply entry = get(std::string(list.key) + ":" + id);
        if (entry.text.empty())
            continue;
        if (list.survey)
            std::fprintf(out, "\n%s\n", colon_id(id).c_str());
        // A failed member read that still returned text stops the whole list and returns false;
        // members already printed stay in `out`.
        if (entry.failed()) {
            report_error(entry.err, show::kErrList);
            return false;
        }
        print_ap_fields(out, list, entry.text);
    }
    std::fputs("\n", out);
    return true;
}

void ap_list_command(const std::string& cmd, const ApList& list)
{
    // The listing's `finish()` is called only when show_ap_list returned true.
    show::Listing listing(cmd);
    if (show_ap_list(listing.out(), list))
        listing.finish();
}

// ---- station lists ---------------------------------------------------------

constexpr std::string_view kTrustedList = "system:monitor:stationList:trustedStaList:wlan0";
constexpr std::string_view kDetectedList = "system:monitor:stationList:detectedStaList:wlan0";

constexpr std::array<std::string_view, 8> kTrustedFields = {"macAddress",         "clientIpaddr",   "associationTime",
                                                            "clientWirelessMode", "associatedSsid", "associatedBssid",
                                                            "clientChannelWidth", "stationStatus"};

// The order here is the print order; each field is found by name, not position, and the last one
// keeps its final character (see print_station).
constexpr std::array<std::string_view, 22> kStationFields = {"macAddress",
                                                             "clientIpaddr",
                                                             "associationTime",
                                                             "clientWirelessMode",
                                                             "associatedSsid",
                                                             "associatedBssid",
                                                             "clientChannelWidth",
                                                             "associatedSNR",
                                                             "stationStatus",
                                                             "Rssi",
                                                             "Idle",
                                                             "Channel",
                                                             "txDataRate",
                                                             "State",
                                                             "Type",
                                                             "AID",
                                                             "TxSeq",
                                                             "RxSeq",
                                                             "Capability",
                                                             "Cipher",
                                                             "RecvPayloadBytes",
                                                             "TransPayloadBytes"};

// The first field line, from line 2 on, whose key's last component holds
// `name` (case-sensitive).
std::optional<std::string> field_line(const std::vector<std::string>& lines, std::string_view name)
{
    // The search starts at index 1, skipping the entry's first line; for a key without a colon the
    // whole key is searched.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string key = shell::gettoken(lines[i], 1).value_or("");
        const auto colon = key.rfind(':');
        if (std::string_view(key).substr(colon == std::string::npos ? 0 : colon).find(name) != std::string_view::npos)
            return lines[i];
    }
    return std::nullopt;
}

void print_trusted_member(const std::string& entry)
{
    // Output goes straight to stdout, not to a listing; here the SSID is decoded after the trim
    // and the two unescapes.
    const std::vector<std::string> lines = show::reply_lines(entry);
    for (std::string_view name : kTrustedFields) {
        const auto line = field_line(lines, name);
        if (!line)
            continue;
        // A line missing its second word still prints, with an empty value.
        std::string value = shell::gettoken(*line, 2).value_or("");
        drop_last(value);
        unescape_twice(value);
        if (name == "associatedSsid")
            shell::decode_octetstring(value);
        if (name == "macAddress" || name == "associatedBssid")
            replace_dash_with_colon(value);
        print_field(stdout, name, value);
    }
}

void print_station(std::FILE* out, const std::string& entry)
{
    const std::vector<std::string> lines = show::reply_lines(entry);
    for (std::string_view name : kStationFields) {
        const auto line = field_line(lines, name);
        if (!line)
            continue;
        std::string value = shell::gettoken(*line, 2).value_or("");
        // Unlike the trusted list, the SSID is decoded before the last character is dropped and
        // before unescaping.
        if (name == "associatedSsid")
            shell::decode_octetstring(value);
        if (name != kStationFields.back())
            drop_last(value);
        unescape_twice(value);
        if (name == "macAddress")
            replace_dash_with_colon(value);
        // A unit as the third word, "\" standing for a blank.
        std::string unit = shell::gettoken(*line, 3).value_or("");
        // For example a third word "\dBm" prints as " dBm" right after the value.
        for (char& c : unit)
            if (c == '\\')
                c = ' ';
        // Station field names are printed in lower case, so "Rssi" shows as "rssi".
        print_field(out, dbcom::str_lower(name), value, unit);
    }
}

}  // namespace

bool check_macaclDb(std::string_view id)
{
    std::string mode, err;
    dbcom::dbcom_get_one(shell::state, kAccessControlMode, mode, err);
    // Any other mode counts as access control not in force, and every detected station is then
    // listed.
    if (mode != "1")
        return false;
    const auto table =
        show::section_subtree("system:accessControlSettings:wlanAccessControlLocalTable:wlan0", show::kErrList);
    if (!table)
        return false;
    for (const auto& [key, value] : table->rows) {
        // Key and value are rejoined with a space, and the id is searched case-insensitively from
        // the last colon on; when the value has no colon this covers the key's last component plus
        // the value, and a line with no colon yields an empty tail.
        const std::string line = key + (value.empty() ? "" : " " + value);
        if (dbcom::contains_any_case(std::string_view(line).substr(std::min(line.rfind(':'), line.size())), id)) {
            // The hint always goes to stdout, even when show_stationlist writes its listing
            // elsewhere.
            std::printf("\thelp:station %.*s found in trusted station list,check trusted-stationlist\n", int(id.size()),
                        id.data());
            return true;
        }
    }
    return false;
}

void show_sitesurvey(std::string& cmd)
{
    ap_list_command(cmd, kSurvey);
}
void show_knownaplist(std::string& cmd)
{
    ap_list_command(cmd, kKnown);
}
void show_unknownaplist(std::string& cmd)
{
    ap_list_command(cmd, kUnknown);
}

void show_trusted_stationlist(std::string&)
{
    // In client mode nothing is printed at all, not even a message.
    if (shell::client_mode())
        return;
    std::string mode, err;
    dbcom::dbcom_get_one(shell::state, kAccessControlMode, mode, err);
    if (mode == "0") {
        std::printf("can not show trusted station-list, macacl-database is disabled\n");
        return;
    }
    const Reply head = get(kTrustedList);
    if (head.text.empty()) {
        if (head.failed())
            report_error(head.err, show::kErrList);
        else
            std::printf("no trusted station available\n");
        return;
    }
    // A failed member read ends the listing after the error; members before it stay printed, each
    // followed by a blank line.
    for (const std::string& id : members(head)) {
        const Reply entry = get(std::string(kTrustedList) + ":" + id);
        if (entry.failed()) {
            report_error(entry.err, show::kErrList);
            return;
        }
        print_trusted_member(entry.text);
        std::printf("\n");
    }
}

void show_stationlist(std::string& cmd)
{
    if (shell::client_mode())
        return;
    // Any word after the command's own, a file name too, makes it invalid;
    // the named file is still created.
    show::Listing listing(cmd);
    std::FILE* out = listing.out();
    if (shell::getnumberoftokens(cmd) >= 6) {
        std::printf("ERROR: enter valid command\n");
        return;
    }
    const Reply head = get(kDetectedList);
    // An empty but successful reply still prints the heading and a closing blank line, with no
    // members.
    if (head.text.empty() && head.failed()) {
        report_error(head.err, show::kErrList);
        return;
    }
    std::fputs("detected stationList\n", out);
    for (const std::string& id : members(head)) {
        // Each member causes a fresh read of the mode and of the whole access-control table;
        // members found there are left out after their hint line.
        if (check_macaclDb(id))
            continue;
        std::fprintf(out, "\n%s\n", colon_id(id).c_str());
        const Reply entry = get(std::string(kDetectedList) + ":" + id);
        // As with the trusted list, one failed member read ends the listing with the error,
        // without the closing blank line.
        if (entry.failed()) {
            report_error(entry.err, show::kErrList);
            return;
        }
        print_station(out, entry.text);
    }
    std::fputs("\n", out);
}

}  // namespace commands

// The settings model: every key the device stores, with its type (range,
// choice set, address, text) and the built-in default, plus the two
// table-like subtrees whose entries are created by a set and removed by a
// set to the empty value. The factory file that mkroot writes and the
// daemon's fallback for a key missing from every file both come from here.
//
// Pure: no I/O. Values arriving from a client are untrusted; `valid` is the
// only gate a value passes before it is stored.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "errors.h"

namespace confd {

enum class Kind {
    choice,   // one of the space-separated words in `words`
    integer,  // decimal lo..hi, a multiple of `step`
    ipv4,     // dotted quad, each field 0..255
    mac,      // six hex pairs joined by "-"
    name,     // letters, digits and "-", as the AP name
    alnum,    // letters and digits only
    text,     // printable UTF-8, no blank (entity form keeps blanks out)
    secret,   // the encryption tool's output; may be empty
    country,  // a code of the regulatory table
    fact,     // a fact of the device, published as a setting; no client sets it
};

struct Type {
    Kind kind;
    long lo = 0;  // integer bounds, or text length bounds
    long hi = 0;
    std::string_view words = {};
    dbcom::ErrorCode error = dbcom::ErrorCode::unnamed;  // what a value outside the type earns
    long step = 1;
};

// True when `value` belongs to the type.
bool valid(const Type& t, std::string_view value);
// The error number a value outside the type earns: the type's own, or the
// character error for text that is not well-formed UTF-8 or holds control
// characters.
dbcom::ErrorCode refusal(const Type& t, std::string_view value);

// Values stored as the encryption tool's output.
inline bool is_secret(const Type& t)
{
    return t.kind == Kind::secret;
}


struct KeyDef {
    std::string key;
    const Type* type;
    std::string def;  // a secret's is empty: the daemon holds no key to seal with
    std::string factory_secret = {};  // a secret's factory value, sealed into the factory file
};

// Every fixed key, expanded for each profile, bridge and access category,
// in key order.
const std::vector<KeyDef>& key_defs();
const KeyDef* find_key(std::string_view key);

// Table-like subtrees: an entry is the table name, ":" and a MAC address in
// stored form (upper-case hex pairs joined by "-"), with the value "1".
struct Table {
    std::string_view prefix;
    std::size_t limit;  // entries kept at most
};
const Table* find_table_of(std::string_view key);
inline constexpr std::string_view kAclTable = "system:accessControlSettings:wlanAccessControlLocalTable:wlan0";
inline constexpr std::string_view kKnownApTable = "system:apList:knownApTable:wlan0";

// The settings that mirror a fact of the device: (setting, fact key of
// etc/device-info).
const std::vector<std::pair<std::string_view, std::string_view>>& fact_settings();

// Device facts that the factory values are derived from (mkroot).
struct FactoryFacts {
    std::string wlan_mac;         // "02-4C-58-12-34-56"
    std::string encrypted_psk;    // the tool's output for the factory pre-shared key
    std::string encrypted_admin;  // the tool's output for the factory password
    // The tool's output for a factory secret; none: the secret is left empty.
    std::function<std::optional<std::string>(std::string_view plain)> seal = {};
    std::vector<std::pair<std::string, std::string>> device_info = {};  // etc/device-info
};

// The factory configuration, one (key, value) per fixed key, in key order.
std::vector<std::pair<std::string, std::string>> factory_settings(const FactoryFacts& facts);

}  // namespace confd

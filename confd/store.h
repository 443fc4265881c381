// The running configuration: one value per known key, plus the entries of
// the table-like subtrees. A client's set is applied all-or-nothing: every
// line must name a known key and carry a value of its type, and the state
// that would result must pass the cross-field rules; otherwise nothing
// changes and the refusal carries the error number the shell names.
//
// Pure: no I/O. The text given to `apply` and `overlay` is untrusted.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors.h"

namespace confd {

struct Table;  // a table-like subtree (settings.h)

struct Change {
    std::string key;
    std::string value;  // empty: the table entry was removed
    bool secret = false;
};

class Settings {
public:
    using Map = std::map<std::string, std::string, std::less<>>;

    Settings();  // the built-in defaults

    // The value of a key; empty when the key is unknown or holds nothing.
    std::string_view value(std::string_view key) const;
    const Map& all() const { return values_; }

    // Loads a configuration file over the current values. Lines that name
    // no key or hold a value outside its type are skipped and described in
    // `problems`, so that one bad line never costs the rest of the file.
    void overlay(std::string_view file_text, std::vector<std::string>& problems);

    struct Outcome {
        std::optional<dbcom::ErrorCode> error;  // set when refused
        std::vector<Change> changes;
    };
    // One set request: lines of escaped "name value".
    Outcome apply(std::string_view payload);

    // The file form: one escaped "key value" line per setting, in key order.
    std::string serialize() const;

private:
    std::optional<dbcom::ErrorCode> stage(std::string_view key, std::string_view value, Map& staged) const;
    std::size_t table_entries(const Table& t, const Map& staged) const;
    Map values_;
};

// The lines of a request payload: split at each newline that no backslash
// escapes; the text ends at a NUL. Empty lines are dropped.
std::vector<std::string_view> request_lines(std::string_view text);

// A line of configuration text with its name as written.
struct NamedLine {
    std::string_view name, line;
};
// The lines of a text in the daemon's file form, where names strictly
// ascend and none holds an escape; nothing for any other text.
std::optional<std::vector<NamedLine>> ordered_lines(std::string_view text);
// Walks two such lists together: `fn(before, after)` once per name, with
// null for the side that lacks it.
template <typename Fn> void merge_by_name(const std::vector<NamedLine>& a, const std::vector<NamedLine>& b, Fn&& fn)
{
    std::size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        if (j == b.size() || (i < a.size() && a[i].name < b[j].name))
            fn(&a[i++], nullptr);
        else if (i == a.size() || b[j].name < a[i].name)
            fn(nullptr, &b[j++]);
        else
            fn(&a[i++], &b[j++]);
    }
}

// What changed from one list of ordered lines to another: each changed or
// added line and each removed name alone, one a line (the journal's record),
// and how many names changed value, came or went (the history's count).
struct LineDiff {
    std::string delta;
    unsigned changed = 0;
};
LineDiff diff_lines(const std::vector<NamedLine>& before, const std::vector<NamedLine>& after);

// The name of one request line with its escaping removed, and its value
// (empty when the line has none).
struct LineParts {
    std::string name, value;
};
LineParts split_line(std::string_view line);

// The cross-field rules over the state a set would leave, for the keys it
// touches. Returns the error of the first rule broken.
std::optional<dbcom::ErrorCode> check_rules(const Settings::Map& state, const std::vector<std::string>& touched);

}  // namespace confd

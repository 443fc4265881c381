// The daemon's model against untrusted text: a configuration file loaded as
// at boot, then set requests. Whatever arrives, only values of their key's
// type are held, a table never holds more than its limit, a refused set
// changes nothing, an accepted one changes exactly what it reports, and
// what a save would write loads back to the same settings.
//
// Input: a 16-bit length and that much file text, then set requests, each a
// 16-bit length and that much payload. Checks look at the keys the input
// names, and the models are kept from one input to the next with only
// those keys put back, so that an input costs what it holds, not what the
// device holds.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

#include "codec.h"
#include "fuzz_check.h"
#include "settings.h"
#include "store.h"

namespace {

using Map = confd::Settings::Map;

const confd::Settings* g_defaults;

// Each name once: an input may name one key many times.
void unique(std::vector<std::string>& names)
{
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
}

// A model that starts every input at the defaults. Copying the defaults
// costs hundreds of keys; putting back the keys an input named (a load or a
// set changes no other) costs what the input holds. The put-back goes
// through the loader, and is checked, so that no input sees what the one
// before it left.
class Model {
public:
    confd::Settings& operator*() { return s_; }
    confd::Settings* operator->() { return &s_; }
    void named(const std::vector<std::string>& names) { touched_.insert(touched_.end(), names.begin(), names.end()); }

    void reset()
    {
        unique(touched_);
        const Map& now = s_.all();
        const Map& def = g_defaults->all();
        std::string file;
        for (const std::string& k : touched_) {
            const auto n = now.find(k);
            const auto d = def.find(k);
            if (n == now.end() ? d == def.end() : d != def.end() && n->second == d->second)
                continue;
            // A table entry the input added goes with the empty value.
            file += dbcom::escape_name(k) + ' ' + (d == def.end() ? "" : dbcom::escape_value(d->second)) + '\n';
        }
        if (!file.empty()) {
            std::vector<std::string> problems;
            s_.overlay(file, problems);
            FUZZ_CHECK(problems.empty());
            for (const std::string& k : touched_)
                FUZZ_CHECK(now.contains(k) == def.contains(k) && s_.value(k) == g_defaults->value(k));
        }
        FUZZ_CHECK(now.size() == def.size());
        touched_.clear();
    }

private:
    confd::Settings s_;
    std::vector<std::string> touched_;
};

Model* g_model;
Model* g_again;

// The names a payload's lines carry, as the daemon reads them.
std::vector<std::string> names_in(std::string_view text)
{
    std::vector<std::string> names;
    for (std::string_view l : confd::request_lines(text))
        if (auto p = confd::split_line(l); !p.name.empty())
            names.push_back(std::move(p.name));
    return names;
}

// One key as held: a fixed key holds a value of its type (or its default),
// a table entry holds "1", nothing else is held at all.
void check_key(const confd::Settings& s, const std::string& key)
{
    const auto it = s.all().find(key);
    if (const confd::KeyDef* d = confd::find_key(key)) {
        FUZZ_CHECK(it != s.all().end() && (it->second == d->def || confd::valid(*d->type, it->second)));
    } else if (confd::find_table_of(key)) {
        FUZZ_CHECK(it == s.all().end() || it->second == "1");
    } else {
        FUZZ_CHECK(it == s.all().end());
    }
}

void check_tables(const Map& all)
{
    for (std::string_view prefix : {confd::kAclTable, confd::kKnownApTable}) {
        std::size_t n = 0;
        const confd::Table* table = nullptr;
        for (auto it = all.lower_bound(prefix); it != all.end() && it->first.starts_with(prefix); ++it)
            if (const confd::Table* t = confd::find_table_of(it->first))
                table = t, ++n;
        FUZZ_CHECK(!table || n <= table->limit);
    }
}

// The keys an input named, written as a save writes them and loaded as a
// boot loads them, come back with the values held.
void check_reload(const confd::Settings& s, const std::vector<std::string>& names)
{
    std::string file;
    for (const std::string& k : names)
        if (const auto it = s.all().find(k); it != s.all().end())
            file += dbcom::escape_name(k) + ' ' + dbcom::escape_value(it->second) + '\n';
    Model& again = *g_again;
    again.named(names);
    std::vector<std::string> problems;
    again->overlay(file, problems);
    for (const std::string& k : names)
        FUZZ_CHECK(again->value(k) == s.value(k));
    again.reset();
}

void check_reported(const confd::Settings::Outcome& out, const std::map<std::string, std::string>& changed)
{
    std::map<std::string, std::string> reported;
    for (const confd::Change& c : out.changes) {
        const confd::KeyDef* d = confd::find_key(c.key);
        FUZZ_CHECK(c.secret == (d && confd::is_secret(*d->type)));
        reported[c.key] = c.value;
    }
    FUZZ_CHECK(reported == changed);
}

// One set on the model, checked on the keys it names: a refusal leaves them
// and the number of settings as they were; an acceptance reports exactly
// the named keys whose value changed.
void model_set(confd::Settings& s, std::string_view text, const std::vector<std::string>& names)
{
    std::map<std::string, std::string> before;
    for (const std::string& n : names)
        before[n] = std::string(s.value(n));
    const std::size_t count = s.all().size();
    const confd::Settings::Outcome out = s.apply(text);
    std::map<std::string, std::string> now;
    for (const std::string& n : names)
        now[n] = std::string(s.value(n));
    if (out.error) {
        FUZZ_CHECK(now == before && s.all().size() == count);
        return;
    }
    std::map<std::string, std::string> diff;
    for (const auto& [k, v] : now)
        if (before.at(k) != v)
            diff[k] = v;
    check_reported(out, diff);
    for (const std::string& n : names)
        check_key(s, n);
    check_tables(s.all());
}

void run(lxfuzz::Reader& in)
{
    const std::string_view file = in.take(in.u16());
    Model& model = *g_model;
    confd::Settings& s = *model;
    std::vector<std::string> named = names_in(file);
    model.named(named);
    std::vector<std::string> problems;
    s.overlay(file, problems);
    for (const std::string& n : named)
        check_key(s, n);
    check_tables(s.all());
    while (!in.empty()) {
        const std::string_view text = in.take(in.u16());
        const std::vector<std::string> set_names = names_in(text);
        model.named(set_names);
        model_set(s, text, set_names);
        named.insert(named.end(), set_names.begin(), set_names.end());
    }
    unique(named);
    check_reload(s, named);
    model.reset();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_defaults = new confd::Settings();
    g_model = new Model();
    g_again = new Model();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    lxfuzz::Reader in(data, size);
    run(in);
    return 0;
}

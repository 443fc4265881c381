#include "show/prefetch.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <numeric>

#include "config/conventions.h"
#include "dbcom.h"
#include "shell.h"
#include "show/displays.h"
#include "tokens.h"

namespace commands::show {

namespace {

// Secrets are shown masked under these words; the RADIUS shared secrets
// have no word of their own.
constexpr std::string_view kMaskedWords[] = {"presharedkey", "wep-pass-phrase", "key1", "key2",
                                             "key3",         "key4",            "wepkey"};

// Stored sealed and shown as typed.
constexpr std::string_view kSnmpCommunities[] = {"system:remoteSettings:trapServerCommunity",
                                                 "system:remoteSettings:readOnlyCommunity",
                                                 "system:remoteSettings:readWriteCommunity"};

// What a listing opens: the secrets it masks and those it shows.
bool is_secret(std::string_view key)
{
    if (key.ends_with("SharedSecret"))
        return true;
    if (std::find(std::begin(kSnmpCommunities), std::end(kSnmpCommunities), key) != std::end(kSnmpCommunities))
        return true;
    const auto word = display_word(key);
    return word && std::find(std::begin(kMaskedWords), std::end(kMaskedWords), *word) != std::end(kMaskedWords);
}

bool under(std::string_view key, std::string_view prefix)
{
    return key.starts_with(prefix) && (key.size() == prefix.size() || key[prefix.size()] == ':');
}

struct Held {
    std::optional<RunningUtility> date;  // runs while the daemon is read
    bool read = false;                    // both replies came
    std::vector<std::string> subtrees, values;
    Rows rows;  // every line of both replies, in reply order
    std::vector<std::size_t> by_key;  // the rows' places, in key order (a key's first row first)
    std::vector<std::string> sealed;             // each secret once, in the rows' order
    std::optional<dbcom::DecryptEach> opening;  // runs while the first sections print
    bool secrets_opened = false;
    std::map<std::string, std::string, std::less<>> opened;
};

// The device's date utility, its output captured.
Utility date_utility()
{
    return {"/usr/local/bin/date.sh", {}, std::nullopt, false};
}

// The first of the rows whose key is not below `key`, in key order.
std::vector<std::size_t>::const_iterator first_from(const Held& h, std::string_view key)
{
    return std::lower_bound(h.by_key.begin(), h.by_key.end(), key,
                            [&rows = h.rows](std::size_t i, std::string_view k) { return rows[i].first < k; });
}

std::unique_ptr<Held> held;  // the open prefetch's

// Splits a reply at its line ends, empty lines left out.
void add_rows(std::string_view reply, Rows& rows)
{
    while (!reply.empty()) {
        const std::size_t eol = reply.find('\n');
        const std::string_view line = reply.substr(0, eol);
        if (!line.empty())
            rows.emplace_back(shell::gettoken(line, 1).value_or(""), shell::gettoken(line, 2).value_or(""));
        if (eol == std::string_view::npos)
            break;
        reply.remove_prefix(eol + 1);
    }
}

std::string joined(std::span<const std::string_view> names)
{
    std::string text;
    for (std::string_view n : names) {
        text += n;
        text += '\n';
    }
    return text;
}

// Starts the encryption tool on every secret the rows hold, once each.
void start_opening(Held& h)
{
    for (const auto& [key, value] : h.rows)
        if (!value.empty() && is_secret(key) && !h.opened.contains(value)) {
            h.opened.emplace(value, std::string());
            h.sealed.push_back(value);
        }
    h.opening.emplace(h.sealed);
}

void open_secrets(Held& h)
{
    h.secrets_opened = true;
    const std::vector<std::string> plain = h.opening->opened();
    for (std::size_t i = 0; i < h.sealed.size(); ++i)
        h.opened[h.sealed[i]] = i < plain.size() ? plain[i] : std::string();
}

}  // namespace

Prefetch::Prefetch(std::span<const std::string_view> subtrees, std::span<const std::string_view> values)
{
    held = std::make_unique<Held>();
    held->date.emplace(date_utility());
    std::string tree, got, err;
    if (dbcom::dbcom_iterate_buffer(shell::state, joined(subtrees), 4, tree, err) != 0)
        return;
    // The secrets are all in the subtrees: the tool runs while the rest is read.
    add_rows(tree, held->rows);
    start_opening(*held);
    std::string text = joined(values);
    if (dbcom::dbcom_get_buffer(shell::state, text, got, err) != 0) {
        held->opening.reset();  // its exchange goes: each display then opens its own
        return;
    }
    held->read = true;
    held->subtrees.assign(subtrees.begin(), subtrees.end());
    held->values.assign(values.begin(), values.end());
    add_rows(got, held->rows);
    held->by_key.resize(held->rows.size());
    std::iota(held->by_key.begin(), held->by_key.end(), std::size_t{0});
    std::sort(held->by_key.begin(), held->by_key.end(), [&rows = held->rows](std::size_t a, std::size_t b) {
        const int c = rows[a].first.compare(rows[b].first);
        return c < 0 || (c == 0 && a < b);
    });
}

Prefetch::~Prefetch()
{
    held.reset();
}

UtilityResult date_output()
{
    if (held && held->date) {
        UtilityResult r = held->date->finish();
        held->date.reset();
        return r;
    }
    return run_utility(date_utility());
}

std::optional<Rows> prefetched_subtree(std::string_view pattern)
{
    if (!held || !held->read)
        return std::nullopt;
    bool covered = false;
    for (const std::string& s : held->subtrees)
        covered = covered || under(pattern, s);
    if (!covered)
        return std::nullopt;
    // The keys that start with the pattern lie together in key order; the
    // rows under it are given in reply order.
    const Rows& all = held->rows;
    auto it = first_from(*held, pattern);
    std::vector<std::size_t> places;
    for (; it != held->by_key.end() && std::string_view(all[*it].first).starts_with(pattern); ++it)
        if (under(all[*it].first, pattern))
            places.push_back(*it);
    std::sort(places.begin(), places.end());
    Rows rows;
    rows.reserve(places.size());
    for (std::size_t i : places)
        rows.push_back(all[i]);
    return rows;
}

std::optional<std::string> prefetched_value(std::string_view key)
{
    if (!held || !held->read)
        return std::nullopt;
    bool covered = false;
    for (const std::string& s : held->subtrees)
        covered = covered || under(key, s);
    for (const std::string& v : held->values)
        covered = covered || v == key;
    if (!covered)
        return std::nullopt;
    const Rows& all = held->rows;
    const auto it = first_from(*held, key);
    return it != held->by_key.end() && all[*it].first == key ? all[*it].second : std::string();
}

std::optional<std::string> read_value(std::string_view key)
{
    if (auto v = prefetched_value(key))
        return v;
    return read_token(key);
}

std::string opened_secret(const std::string& sealed)
{
    if (!held || !held->read)
        return dbcom::db_decrypt(sealed);
    if (sealed.empty())  // nothing sealed opens to nothing
        return {};
    if (!held->secrets_opened)
        open_secrets(*held);
    if (auto it = held->opened.find(sealed); it != held->opened.end())
        return it->second;
    return dbcom::db_decrypt(sealed);
}

}  // namespace commands::show

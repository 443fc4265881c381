// Running configuration and the all-or-nothing set.
#include "store.h"

#include <algorithm>

#include "codec.h"
#include "settings.h"

namespace confd {

namespace {

constexpr auto kErrRefused = dbcom::ErrorCode::unnamed;  // unknown key, read-only key, or a table full

}  // namespace

std::vector<std::string_view> request_lines(std::string_view text)
{
    text = text.substr(0, text.find('\0'));
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (std::size_t nl = text.find('\n'); nl != std::string_view::npos; nl = text.find('\n', nl + 1)) {
        // A newline after an odd run of backslashes is escaped: backslashes
        // pair off from the start of their run.
        std::size_t run = 0;
        while (run < nl - start && text[nl - 1 - run] == '\\')
            ++run;
        if (run % 2 == 1)
            continue;
        if (nl > start)
            out.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    if (start < text.size())
        out.push_back(text.substr(start));
    return out;
}

std::optional<std::vector<NamedLine>> ordered_lines(std::string_view text)
{
    std::vector<NamedLine> out;
    out.reserve(512);
    for (std::string_view l : request_lines(text)) {
        const std::string_view name = l.substr(0, l.find(' '));
        // An escape in a name could write one name two ways.
        if (name.empty() || name.find('\\') != std::string_view::npos || (!out.empty() && !(out.back().name < name)))
            return std::nullopt;
        out.push_back({name, l});
    }
    return out;
}

LineParts split_line(std::string_view line)
{
    dbcom::NameValue nv = dbcom::parse_namevalue(line);
    return {nv.name.value_or(""), nv.value.value_or("")};
}

LineDiff diff_lines(const std::vector<NamedLine>& before, const std::vector<NamedLine>& after)
{
    LineDiff d;
    merge_by_name(before, after, [&](const NamedLine* was, const NamedLine* is) {
        if (!is) {
            d.delta += was->name;  // gone: its name alone removes it
            ++d.changed;
        } else if (!was || was->line != is->line) {
            d.delta += is->line;
            // The same value may be written two ways in a text from outside.
            d.changed += !was || split_line(was->line).value != split_line(is->line).value;
        } else {
            return;
        }
        d.delta += '\n';
    });
    return d;
}

Settings::Settings()
{
    for (const KeyDef& d : key_defs())
        values_.emplace(d.key, d.def);
}

std::string_view Settings::value(std::string_view key) const
{
    auto it = values_.find(key);
    return it == values_.end() ? std::string_view{} : std::string_view(it->second);
}

std::size_t Settings::table_entries(const Table& t, const Map& staged) const
{
    std::size_t n = 0;
    for (auto it = values_.lower_bound(t.prefix); it != values_.end() && it->first.starts_with(t.prefix); ++it)
        if (auto s = staged.find(it->first); s == staged.end() || !s->second.empty())
            ++n;
    for (auto it = staged.lower_bound(t.prefix); it != staged.end() && it->first.starts_with(t.prefix); ++it)
        if (!it->second.empty() && !values_.contains(it->first))
            ++n;
    return n;
}

// Checks one (key, value) and records it in `staged`; the error when it is
// refused.
std::optional<dbcom::ErrorCode> Settings::stage(std::string_view key, std::string_view value, Map& staged) const
{
    if (const KeyDef* d = find_key(key)) {
        if (!valid(*d->type, value))
            return refusal(*d->type, value);
        staged.insert_or_assign(std::string(key), std::string(value));
        return std::nullopt;
    }
    if (const Table* t = find_table_of(key)) {
        if (!value.empty() && value != "1")
            return kErrRefused;
        // The limit holds for the state the whole request leaves: entries
        // staged earlier in it count, those it removes do not.
        if (!value.empty() && !values_.contains(key) && !staged.contains(key) &&
            table_entries(*t, staged) >= t->limit)
            return kErrRefused;
        staged.insert_or_assign(std::string(key), std::string(value));
        return std::nullopt;
    }
    return kErrRefused;
}

Settings::Outcome Settings::apply(std::string_view payload)
{
    Outcome out;
    Map staged;
    std::vector<std::string> order;
    for (std::string_view l : request_lines(payload)) {
        LineParts p = split_line(l);
        if (p.name.empty())
            continue;
        const KeyDef* d = find_key(p.name);
        if (d && d->type->kind == Kind::fact) {
            out.error = kErrRefused;
            return out;
        }
        if (auto err = stage(p.name, p.value, staged)) {
            out.error = err;
            return out;
        }
        if (std::find(order.begin(), order.end(), p.name) == order.end())
            order.push_back(p.name);
    }

    // The state the request would leave is made in place and checked as a
    // whole; a refusal puts every touched key back as it was.
    std::vector<std::pair<std::string, std::optional<std::string>>> undo;
    undo.reserve(staged.size());
    for (auto& [k, v] : staged) {
        auto cur = values_.find(k);
        undo.emplace_back(k, cur == values_.end() ? std::nullopt : std::optional<std::string>(cur->second));
        if (v.empty() && find_table_of(k))
            values_.erase(k);
        else
            values_.insert_or_assign(k, v);
    }
    if (auto err = check_rules(values_, order)) {
        for (auto& [k, old] : undo) {
            if (old)
                values_.insert_or_assign(k, std::move(*old));
            else
                values_.erase(k);
        }
        out.error = err;
        return out;
    }
    for (const std::string& k : order) {
        auto u = std::find_if(undo.begin(), undo.end(), [&](const auto& e) { return e.first == k; });
        const std::string& v = staged.at(k);
        if (u != undo.end() && u->second.value_or("") == v)
            continue;  // unchanged: nothing to log
        const KeyDef* d = find_key(k);
        out.changes.push_back({k, v, d && is_secret(*d->type)});
    }
    return out;
}

void Settings::overlay(std::string_view text, std::vector<std::string>& problems)
{
    Map staged;
    for (std::string_view l : request_lines(text)) {
        LineParts p = split_line(l);
        if (!p.name.empty() && stage(p.name, p.value, staged))
            problems.push_back(p.name + " ignored");
    }
    for (auto& [k, v] : staged) {
        if (v.empty() && find_table_of(k))
            values_.erase(k);
        else
            values_.insert_or_assign(k, v);
    }
}

std::string Settings::serialize() const
{
    std::string out;
    out.reserve(values_.size() * 64);
    for (const auto& [k, v] : values_) {
        dbcom::append_escaped_name(out, k);
        out += ' ';
        dbcom::append_escaped_value(out, v);
        out += '\n';
    }
    return out;
}

}  // namespace confd

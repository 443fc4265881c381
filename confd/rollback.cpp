// History entries and the pending confirmation on disk. An entry file is a
// header line "number time changed peer note" (each field escaped as a
// value) followed by the configuration text.
#include "rollback.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <map>

#include "codec.h"
#include "files.h"
#include "store.h"

namespace confd {

namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string, std::less<>> as_map(std::string_view text)
{
    std::map<std::string, std::string, std::less<>> m;
    for (std::string_view l : request_lines(text)) {
        LineParts p = split_line(l);
        if (!p.name.empty())
            m.insert_or_assign(std::move(p.name), std::move(p.value));
    }
    return m;
}

template <typename T> bool parse_num(std::string_view s, T& out)
{
    return !s.empty() && std::from_chars(s.data(), s.data() + s.size(), out).ec == std::errc{};
}

// Blank-separated fields, each escaped as a value so that a field may hold
// blanks or be empty.
std::vector<std::string> header_fields(std::string_view line)
{
    std::vector<std::string> out;
    std::string cur;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            cur += line[++i];
        } else if (line[i] == ' ') {
            out.push_back(std::move(cur));
            cur.clear();
        } else {
            cur += line[i];
        }
    }
    out.push_back(std::move(cur));
    return out;
}

std::string entry_name(unsigned number)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08u", number);
    return buf;
}

unsigned count_parsed_changes(std::string_view before, std::string_view after)
{
    const auto a = as_map(before);
    const auto b = as_map(after);
    unsigned n = 0;
    for (const auto& [k, v] : a) {
        auto it = b.find(k);
        n += it == b.end() || it->second != v;
    }
    for (const auto& [k, v] : b)
        n += !a.contains(k);
    return n;
}

}  // namespace

unsigned count_changes(std::string_view before, std::string_view after)
{
    // Texts this daemon wrote hold one line per name in name order: a merge
    // of their lines answers without parsing either. Any other text is
    // parsed whole.
    const auto a = ordered_lines(before);
    const auto b = ordered_lines(after);
    if (!a || !b)
        return count_parsed_changes(before, after);
    return diff_lines(*a, *b).changed;
}

History::History(std::string dir) : dir_(std::move(dir)) {}

void History::load()
{
    entries_.clear();
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir_, ec)) {
        const std::string name = e.path().filename().string();
        if (name.size() != 8 || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;  // a temporary left by a crash, or a stranger
        auto text = lx::read_file(e.path().string());
        if (!text)
            continue;
        const std::size_t nl = text->find('\n');
        const auto f = header_fields(std::string_view(*text).substr(0, nl));
        HistoryEntry h;
        if (nl == std::string::npos || f.size() != 5 || !parse_num(f[0], h.number) || !parse_num(f[1], h.time) ||
            !parse_num(f[2], h.changed) || entry_name(h.number) != name)
            continue;
        h.peer = f[3];
        h.note = f[4];
        h.config = text->substr(nl + 1);
        h.written = true;
        entries_.push_back(std::move(h));
    }
    std::sort(entries_.begin(), entries_.end(),
              [](const HistoryEntry& a, const HistoryEntry& b) { return a.number < b.number; });
    while (entries_.size() > kHistoryLimit) {
        fs::remove(dir_ + "/" + entry_name(entries_.front().number), ec);
        entries_.erase(entries_.begin());
    }
}

bool History::record(std::string_view config, std::string_view peer, std::string_view note, std::time_t now,
                     std::optional<unsigned> changed_since_last)
{
    if (!entries_.empty() && entries_.back().config == config && note.empty())
        return true;
    if (config.size() > kHistoryEntryLimit) {
        lx::device_log("confd", "history: configuration too large to keep");
        return false;
    }
    HistoryEntry h;
    h.number = entries_.empty() ? 1 : entries_.back().number + 1;
    h.time = now;
    h.changed = entries_.empty()       ? 0
                : changed_since_last ? *changed_since_last
                                     : count_changes(entries_.back().config, config);
    h.peer = peer;
    h.note = note;
    h.config = config;
    entries_.push_back(std::move(h));
    std::error_code ec;
    while (entries_.size() > kHistoryLimit) {
        if (entries_.front().written)
            fs::remove(dir_ + "/" + entry_name(entries_.front().number), ec);
        entries_.erase(entries_.begin());
    }
    return true;
}

bool History::unwritten() const
{
    return std::any_of(entries_.begin(), entries_.end(), [](const HistoryEntry& h) { return !h.written; });
}

void History::flush()
{
    for (HistoryEntry& h : entries_) {
        if (h.written)
            continue;
        h.written = true;  // once: an entry that cannot be written is not tried again
        const std::string header = std::to_string(h.number) + ' ' + std::to_string(h.time) + ' ' +
                                   std::to_string(h.changed) + ' ' + dbcom::escape_value(h.peer) + ' ' +
                                   dbcom::escape_value(h.note) + '\n';
        // Not waited for on disk: var/config is, and a power cut that takes
        // the newest entries takes only undo points with them. The directory
        // is made when it is missing.
        const std::string path = dir_ + "/" + entry_name(h.number), body = header + h.config;
        if (!lx::write_new_file(path, body, 0600) &&
            !(lx::make_private_dir(dir_) && lx::write_new_file(path, body, 0600)))
            lx::device_log("confd", "history: entry could not be written");
    }
}

const HistoryEntry* History::find(unsigned number) const
{
    for (const HistoryEntry& h : entries_)
        if (h.number == number)
            return &h;
    return nullptr;
}

ConfirmStore::ConfirmStore(std::string path) : path_(std::move(path)) {}

std::optional<PendingConfirm> ConfirmStore::load() const
{
    auto text = lx::read_file(path_);
    if (!text)
        return std::nullopt;
    const std::size_t nl = text->find('\n');
    const auto f = header_fields(std::string_view(*text).substr(0, nl));
    PendingConfirm p;
    if (nl == std::string::npos || f.size() != 2 || !parse_num(f[0], p.deadline))
        return std::nullopt;
    p.peer = f[1];
    p.config = text->substr(nl + 1);
    return p;
}

bool ConfirmStore::save(const PendingConfirm& p) const
{
    return lx::make_private_dir(lx::dir_of(path_)) &&
           lx::write_file_atomic(
               path_, std::to_string(p.deadline) + ' ' + dbcom::escape_value(p.peer) + '\n' + p.config, 0600);
}

void ConfirmStore::clear() const
{
    ::unlink(path_.c_str());
}

}  // namespace confd

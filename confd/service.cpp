// Request handling over the running configuration and the monitor keys.
#include "service.h"

#include <algorithm>
#include <charconv>
#include <ctime>

#include "codec.h"
#include "files.h"
#include "rollback.h"
#include "settings.h"

namespace confd {

namespace {

constexpr auto kErrRefused = dbcom::ErrorCode::unnamed;

// Names in a request payload: one escaped name per line.
template <typename F> void for_each_name(std::string_view text, F&& f)
{
    for (std::string_view l : request_lines(text)) {
        LineParts p = split_line(l);
        if (!p.name.empty())
            f(p.name);
    }
}

bool under(std::string_view key, std::string_view prefix)
{
    return key.starts_with(prefix) && (key.size() == prefix.size() || key[prefix.size()] == ':');
}

std::string setting_line(std::string_view k, std::string_view v)
{
    return dbcom::escape_name(k) + ' ' + dbcom::escape_value(v) + '\n';
}

}  // namespace

// The reply's fragment headers are put into the payload's own buffer, so
// that a long reply is never held twice over.
std::string frame_reply(std::uint8_t op, std::uint16_t flags, std::uint32_t transaction, std::string payload)
{
    std::size_t pos = 0;
    do {
        const std::string_view rest = std::string_view(payload).substr(pos);
        const dbcom::Fragment f = dbcom::dbcom_build_response(op, flags, 0, transaction, rest.substr(0, 65536));
        payload.insert(pos, reinterpret_cast<const char*>(f.message.data()), dbcom::kHeaderSize);
        pos += dbcom::kHeaderSize + f.piece;
    } while (pos < payload.size());
    return payload;
}

Reply error_reply(dbcom::ErrorCode code)
{
    return {dbcom::kFlagFailed, dbcom::error_text(code)};
}

Service::Service(std::string config_path, std::string factory_path,
                 std::vector<std::pair<std::string, std::string>> facts)
    : config_path_(std::move(config_path)), factory_path_(std::move(factory_path)),
      journal_(journal_path(config_path_)),
      history_(lx::dir_of(config_path_) + "/confd/history"),
      confirm_store_(lx::dir_of(config_path_) + "/confd/confirm"),
      monitor_(std::move(facts)), start_(std::chrono::steady_clock::now())
{
}

namespace {

std::vector<std::pair<std::string, std::string>> read_facts(const std::string& path)
{
    std::vector<std::pair<std::string, std::string>> facts;
    const std::string text = lx::read_file(path).value_or("");
    for (std::string_view l : request_lines(text))
        if (auto p = split_line(l); !p.name.empty() && !p.value.empty())
            facts.emplace_back(std::move(p.name), std::move(p.value));
    return facts;
}

}  // namespace

Service::Service(std::string config_path, std::string factory_path, std::string facts_path)
    : Service(std::move(config_path), std::move(factory_path), read_facts(facts_path))
{
    facts_path_ = std::move(facts_path);
}

void Service::boot()
{
    if (!facts_path_.empty())
        monitor_ = Monitor(read_facts(facts_path_));
    settings_ = Settings();
    std::vector<std::string> problems;
    if (auto factory = lx::read_file(factory_path_))
        settings_.overlay(*factory, problems);
    std::optional<std::string> cfg = lx::read_file(config_path_);
    settle_journal(cfg);
    if (cfg)
        settings_.overlay(*cfg, problems);
    // The device's own facts win over what a file remembers of them.
    std::string facts;
    for (const auto& [setting, fact] : fact_settings())
        if (!monitor_.fact(fact).empty())
            facts += setting_line(setting, monitor_.fact(fact));
    settings_.overlay(facts, problems);
    for (const std::string& p : problems)
        lx::device_log("confd", "configuration " + p);
    saved_ = settings_.serialize();
    written_.reset();
    write_history();  // what a reboot must not lose
    history_.load();
    pending_ = confirm_store_.load();
}

// A journal left on disk means the daemon did not stop cleanly: var/config
// may lack saves it acknowledged, if the power went before the disk had
// them. Once var/config holds everything, durably, the journal goes.
void Service::settle_journal(std::optional<std::string>& cfg)
{
    journal_.close();
    on_disk_.reset();
    const std::vector<std::string> records = journal_.load();
    if (records.empty()) {
        on_disk_ = cfg;  // written durably by whoever wrote it last
        return;
    }
    if (auto latest = recovered_config(records, cfg)) {
        cfg = std::move(latest);
        if (!lx::write_file_atomic(config_path_, *cfg, 0600)) {
            // The journal stays for the next start; this one runs on what it
            // recovered, and its first save writes var/config whole.
            lx::device_log("confd", "configuration recovered from the journal of saves; var/config not written");
            return;
        }
        lx::device_log("confd", "configuration recovered from the journal of saves");
    } else if (!lx::sync_file(config_path_)) {
        return;
    }
    on_disk_ = cfg;
    journal_.remove();
}

void Service::stop()
{
    write_history();
    if (!journal_.open())
        return;
    if (lx::sync_file(config_path_))
        journal_.remove();
    journal_.close();
}

double Service::uptime() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

// The counters move on before monitor keys are read.
void Service::tick()
{
    const double t = uptime();
    monitor_.advance(settings_, t);
    now_ = t;
}

Reply Service::handle(Channel ch, std::uint8_t op, std::string_view text, const Peer& peer)
{
    peer_ = peer;
    const bool get_ops = op == dbcom::kOpGet || op == dbcom::kOpGetNext || op == dbcom::kOpIterate;
    const bool set_ops = op == dbcom::kOpSet || op == dbcom::kOpSave;
    if ((ch == Channel::get && !get_ops) || (ch == Channel::set && !set_ops))
        return error_reply(kErrRefused);
    switch (op) {
    case dbcom::kOpGet:
        return get(text);
    case dbcom::kOpGetNext:
        return get_next(text);
    case dbcom::kOpIterate:
        return iterate(text);
    case dbcom::kOpSet:
        return set(text);
    default:
        return save();
    }
}

Reply Service::get(std::string_view text)
{
    if (text.starts_with(kControlPrefix))
        return control_get(text);
    Reply r;
    for_each_name(text, [&](const std::string& name) {
        if (name.starts_with(kMonitorPrefix)) {
            tick();
            monitor_.emit(settings_, now_, {MonitorQuery::get, name}, r.payload);
            return;
        }
        std::string_view v = settings_.value(name);
        if (!v.empty())
            r.payload += setting_line(name, v);
    });
    return r;
}

// Rare, and over both the settings and every monitor key: the simple way.
Reply Service::get_next(std::string_view text)
{
    Reply r;
    tick();
    const std::vector<MonitorLine> lines = monitor_.snapshot(settings_, now_);
    for_each_name(text, [&](const std::string& name) {
        const auto& all = settings_.all();
        const std::string* best_key = nullptr;
        std::string best_text;
        for (auto it = all.upper_bound(name); it != all.end(); ++it)
            if (!it->second.empty()) {
                best_key = &it->first;
                best_text = setting_line(it->first, it->second);
                break;
            }
        for (const MonitorLine& l : lines)
            if (l.key > name && (!best_key || l.key < *best_key)) {
                best_key = &l.key;
                best_text = l.text;
            }
        r.payload += best_text;
    });
    return r;
}

// Each line of the request names a subtree; the replies follow one another
// in the order asked, so that a listing reads all it shows at once.
Reply Service::iterate(std::string_view text)
{
    const auto lines = request_lines(text);
    auto pattern = [](std::string_view line) {
        std::string prefix = split_line(line).name;
        if (prefix.ends_with(":*"))
            prefix.resize(prefix.size() - 2);
        return prefix;
    };
    if (!lines.empty() && pattern(lines.front()).starts_with(kControlPrefix))
        return control_iterate(pattern(lines.front()));
    Reply r;
    const auto& all = settings_.all();
    for (std::string_view line : lines) {
        const std::string prefix = pattern(line);
        if (prefix.empty())
            continue;
        for (auto it = all.lower_bound(prefix); it != all.end() && it->first.starts_with(prefix); ++it)
            if (under(it->first, prefix) && !it->second.empty())
                r.payload += setting_line(it->first, it->second);
        if (under(prefix, "system:monitor") || std::string_view(kMonitorPrefix).starts_with(prefix + ":")) {
            tick();
            monitor_.emit(settings_, now_, {MonitorQuery::subtree, prefix}, r.payload);
        }
    }
    return r;
}

Reply Service::set(std::string_view text)
{
    if (text.starts_with(kControlPrefix))
        return control_set(text);
    Settings::Outcome out = settings_.apply(text);
    if (out.error)
        return error_reply(*out.error);
    for (const Change& c : out.changes) {
        const std::string shown = c.secret          ? std::string("********")
                                  : c.value.empty() ? std::string("(removed)")
                                                    : c.value;
        lx::device_log("confd", "set " + c.key + " " + shown);
    }
    return {};
}

Reply Service::save(std::string_view note)
{
    std::string text = settings_.serialize();
    // The journal's record and the history's count of changes both compare
    // the new text with the saved one: the two are compared once for both.
    std::optional<LineDiff> diff;
    if (text != saved_) {
        const auto was = ordered_lines(saved_), is = ordered_lines(text);
        if (was && is)
            diff = diff_lines(*was, *is);
    }
    // A batch saves after every command, changed or not: when var/config is
    // still the file this daemon last wrote and would get the same text,
    // there is nothing to write.
    if (!(text == saved_ && written_ && lx::file_identity(config_path_) == written_)) {
        written_.reset();
        if (!write_config(text, journaled_ == saved_ && diff ? &diff->delta : nullptr)) {
            lx::device_log("confd", "saving the configuration failed");
            return error_reply(kErrRefused);
        }
        written_ = lx::file_identity(config_path_);
    }
    lx::device_log("confd", "configuration saved");
    // The configuration as found stays reachable after the first change.
    if (history_.entries().empty() && text != saved_)
        history_.record(saved_, "", "as found", std::time(nullptr));
    const bool counted = diff && !history_.entries().empty() && history_.entries().back().config == saved_;
    history_.record(text, peer_.login, note, std::time(nullptr),
                    counted ? std::optional<unsigned>(diff->changed) : std::nullopt);
    if (history_.unwritten()) {
        history_last_ = std::chrono::steady_clock::now();
        if (!history_waits_since_)
            history_waits_since_ = history_last_;
    }
    saved_ = std::move(text);
    return {};
}

// The save is durable once the journal has it; var/config is replaced for
// its readers without waiting for the disk. A journal starts from what
// var/config holds on disk, so that after a power cut var/config is always
// one of the journal's states. Where the journal cannot be used, var/config
// is written durably itself and the journal goes. `delta`, where the caller
// has it, is the change from what the journal holds to `text`.
bool Service::write_config(const std::string& text, const std::string* delta)
{
    if (journal_.open() && journal_.size() >= journal_limit_) {
        journal_.close();
        on_disk_.reset();
        if (lx::sync_file(config_path_))
            on_disk_ = journaled_;
    }
    if (!journal_.open() && on_disk_ && journal_.restart(*on_disk_)) {
        journaled_ = *on_disk_;
        delta = nullptr;  // the journal now starts from another text
    }
    if (journal_.open()) {
        std::optional<std::string> made;
        if (!delta && (made = config_delta(journaled_, text)))
            delta = &*made;
        if (delta && (delta->empty() || journal_.append(*delta))) {
            journaled_ = text;
            if (lx::replace_file(config_path_, text, 0600))
                return true;
        }
        journal_.close();
    }
    on_disk_.reset();
    if (!lx::write_file_atomic(config_path_, text, 0600))
        return false;
    journal_.remove();
    on_disk_ = text;
    return true;
}

// ---- history, rollback and the confirm timer ---------------------------------

namespace {

bool is_root(const Peer& p)
{
    return p.uid == 0;
}

template <typename T> std::optional<T> number_of(std::string_view s)
{
    T v{};
    if (s.empty() || std::from_chars(s.data(), s.data() + s.size(), v).ptr != s.data() + s.size())
        return std::nullopt;
    return v;
}

}  // namespace

Reply Service::control_get(std::string_view text)
{
    write_history();  // whoever asks after the history finds its files written
    if (!is_root(peer_))
        return error_reply(kErrRefused);
    Reply r;
    for_each_name(text, [&](const std::string& name) {
        std::string value;
        if (name == kSavedName) {
            value = saved_;
        } else if (name == kFactoryName) {
            Settings f;
            std::vector<std::string> problems;
            f.overlay(lx::read_file(factory_path_).value_or(""), problems);
            value = f.serialize();
        } else if (name == kDeadlineName) {
            if (pending_)
                value = std::to_string(pending_->deadline);
        } else if (name.starts_with(std::string(kHistoryName) + ":") && name.ends_with(":config")) {
            const std::string_view mid =
                std::string_view(name).substr(kHistoryName.size() + 1, name.size() - kHistoryName.size() - 8);
            if (auto n = number_of<unsigned>(mid))
                if (const HistoryEntry* h = history_.find(*n))
                    value = h->config;
        }
        if (!value.empty())
            r.payload += setting_line(name, value);
    });
    return r;
}

Reply Service::control_iterate(std::string_view prefix)
{
    write_history();
    if (!is_root(peer_))
        return error_reply(kErrRefused);
    Reply r;
    if (prefix != kHistoryName)
        return r;
    for (const HistoryEntry& h : history_.entries()) {
        const std::string stem = std::string(kHistoryName) + ":" + std::to_string(h.number) + ":";
        r.payload += setting_line(stem + "time", std::to_string(h.time));
        r.payload += setting_line(stem + "changed", std::to_string(h.changed));
        r.payload += setting_line(stem + "peer", h.peer.empty() ? "-" : h.peer);
        if (!h.note.empty())
            r.payload += setting_line(stem + "note", h.note);
    }
    return r;
}

Reply Service::control_set(std::string_view text)
{
    write_history();
    const auto lines = request_lines(text);
    if (!is_root(peer_) || lines.size() != 1)
        return error_reply(kErrRefused);
    const LineParts p = split_line(lines.front());
    const std::time_t now = std::time(nullptr);
    if (p.name == kRollbackName) {
        const auto n = number_of<unsigned>(p.value);
        const HistoryEntry* h = n ? history_.find(*n) : nullptr;
        if (!h)
            return error_reply(kErrRefused);
        const std::string config = h->config;  // the entry may be dropped by the save
        lx::device_log("confd", "rollback to history entry " + p.value + " by " + peer_.login);
        return restore(config, "rollback " + p.value);
    }
    if (p.name == kConfirmWithinName) {
        const auto secs = number_of<long>(p.value);
        if (!secs || *secs < 1 || *secs > kConfirmLimit)
            return error_reply(kErrRefused);
        // Armed again before it ran out: the deadline moves, the
        // configuration to go back to stays the first one.
        PendingConfirm next{now + *secs, peer_.login, pending_ ? pending_->config : saved_};
        if (!confirm_store_.save(next))
            return error_reply(kErrRefused);
        pending_ = std::move(next);
        lx::device_log("confd", "confirm timer armed for " + p.value + " s by " + peer_.login +
                                    ": unless confirmed, the configuration saved now is restored");
        return {};
    }
    if (p.name == kConfirmName) {
        if (!pending_)
            return error_reply(kErrRefused);
        confirm_store_.clear();
        pending_.reset();
        lx::device_log("confd", "change confirmed by " + peer_.login + ": confirm timer stopped");
        return {};
    }
    return error_reply(kErrRefused);
}

// The configuration text becomes the running one and is saved, over the
// factory configuration as at boot.
Reply Service::restore(std::string_view config, std::string_view note)
{
    Settings s;
    std::vector<std::string> problems;
    s.overlay(lx::read_file(factory_path_).value_or(""), problems);
    s.overlay(config, problems);
    settings_ = std::move(s);
    return save(note);
}

namespace {

// A pause in saves this long, or a burst this long, and the history waiting
// is written.
constexpr std::chrono::milliseconds kHistoryPause{50}, kHistoryMostWait{1000};

}  // namespace

std::optional<long> Service::history_due_ms() const
{
    if (!history_waits_since_ || !history_last_)
        return std::nullopt;
    const auto due = std::min(*history_last_ + kHistoryPause, *history_waits_since_ + kHistoryMostWait);
    return std::max<long>(0, std::chrono::ceil<std::chrono::milliseconds>(due - std::chrono::steady_clock::now()).count());
}

void Service::write_history()
{
    history_.flush();
    history_waits_since_.reset();
    history_last_.reset();
}

void Service::run_timers()
{
    if (const auto due = history_due_ms(); due && *due == 0)
        write_history();
    if (!pending_ || std::time(nullptr) < pending_->deadline)
        return;
    const PendingConfirm p = std::move(*pending_);
    pending_.reset();
    lx::device_log("confd", "confirm timer ran out: restoring the configuration saved when " +
                                (p.peer.empty() ? std::string("it") : p.peer) + " armed it");
    peer_ = Peer{0, "confd"};
    restore(p.config, "confirm timer ran out");
    confirm_store_.clear();
}

}  // namespace confd

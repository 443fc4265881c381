// The daemon's answers: one request in, one reply out, as the wire contract
// requires. Get, get-next and iterate are served on the get channel, set and
// save on the set channel. A set is applied all-or-nothing and logged with
// secrets masked; save replaces var/config and makes the save durable in the
// journal of saves (journal.h).
//
// Reply conventions of this daemon:
//  - get: one line per name that holds a value; a name that is unknown or
//    holds nothing gets no line (the shell reads that as "no value"). A list
//    member's line is followed by its field lines.
//  - get-next: the first name after the given one in key order, with its
//    value; nothing after the last.
//  - iterate: every name under the pattern (with or without ":*") that holds
//    a value; a request of several lines, one pattern a line, gets the
//    subtrees one after another. The iterate argument is accepted and does
//    not change the reply.
//  - errors: flag 0x0001 and the error number in decimal, nothing else.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files.h"
#include "journal.h"
#include "monitor.h"
#include "rollback.h"
#include "store.h"

namespace confd {

enum class Channel { get, set };

// Who sent a request: the connecting peer's credentials. History, rollback
// and the confirm timer answer root only.
struct Peer {
    long uid = -1;
    std::string login;
};

struct Reply {
    std::uint16_t flags = 0;
    std::string payload;
};

class Service {
public:
    // `config_path`: var/config; `factory_path`: etc/default-config.
    Service(std::string config_path, std::string factory_path, std::vector<std::pair<std::string, std::string>> facts);
    // The same with the facts read from `facts_path` (etc/device-info) at
    // every boot: an installed firmware's version shows from the reboot on.
    Service(std::string config_path, std::string factory_path, std::string facts_path);

    // Loads the configuration as at boot: the built-in defaults, then the
    // factory file, then var/config. Unsaved changes are dropped.
    void boot();
    // A clean stop: var/config made durable, the journal no longer needed.
    void stop();
    void set_journal_limit(std::size_t bytes) { journal_limit_ = bytes; }

    Reply handle(Channel ch, std::uint8_t op, std::string_view text, const Peer& peer = {});

    // Restores the configuration saved when the confirm timer was armed,
    // once its deadline has passed, and writes the history entries kept
    // since the last write once saves have paused (or at the latest a
    // second after the first of them). Called by the event loop between
    // polls.
    void run_timers();
    // Milliseconds until run_timers has history to write; none when it has
    // nothing waiting.
    std::optional<long> history_due_ms() const;

    const Settings& settings() const { return settings_; }

private:
    Reply get(std::string_view text);
    Reply get_next(std::string_view text);
    Reply iterate(std::string_view text);
    Reply set(std::string_view text);
    Reply save(std::string_view note = {});
    bool write_config(const std::string& text, const std::string* delta = nullptr);
    void settle_journal(std::optional<std::string>& cfg);
    void tick();
    // The daemon's own names under "confd:" (history, rollback, confirm).
    Reply control_get(std::string_view text);
    Reply control_iterate(std::string_view prefix);
    Reply control_set(std::string_view text);
    Reply restore(std::string_view config, std::string_view note);
    double uptime() const;

    std::string config_path_, factory_path_, facts_path_;
    Settings settings_;
    std::string saved_;  // what var/config holds
    std::optional<lx::FileIdentity> written_;  // var/config as this daemon last wrote it
    Journal journal_;
    std::string journaled_;  // the configuration the journal's records add up to
    std::optional<std::string> on_disk_;  // what var/config holds durably, where known
    std::size_t journal_limit_ = 256 * 1024;  // past it the journal starts over
    History history_;
    // When entries began to wait for their files, and the last save.
    std::optional<std::chrono::steady_clock::time_point> history_waits_since_, history_last_;
    void write_history();
    ConfirmStore confirm_store_;
    std::optional<PendingConfirm> pending_;
    Peer peer_;  // of the request being answered
    Monitor monitor_;
    std::chrono::steady_clock::time_point start_;
    double now_ = 0;  // uptime at the request being answered
};

Reply error_reply(dbcom::ErrorCode code);

// The response message(s) for a reply: 65535 payload bytes a fragment at
// most, 0x1000 on every fragment but the last, the request's operation and
// transaction repeated. Built in the payload's own buffer.
std::string frame_reply(std::uint8_t op, std::uint16_t flags, std::uint32_t transaction, std::string payload);

}  // namespace confd

// Saved configurations kept for undoing a change: the last kHistoryLimit
// saves, each in a file of its own (owner-only, written atomically), and
// the confirm timer that restores the configuration saved when it was
// armed unless it is confirmed in time. An entry is kept at once and
// written a moment later (`flush`): a burst of saves writes only the
// entries that outlast it. The timer's deadline and its
// configuration are on disk too, so that a restart of the daemon keeps it.
//
// The files are the daemon's own; a file that does not parse is skipped.
#pragma once

#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace confd {

// The daemon's own names, outside the settings ("system:") so that no walk
// of the settings meets them. Reads and sets of them answer root only.
inline constexpr std::string_view kControlPrefix = "confd:";
inline constexpr std::string_view kSavedName = "confd:saved";      // get: var/config's text
inline constexpr std::string_view kFactoryName = "confd:factory";  // get: the factory configuration
inline constexpr std::string_view kHistoryName = "confd:history";  // iterate: N:time, N:changed, N:peer, N:note
inline constexpr std::string_view kDeadlineName = "confd:confirm:deadline";    // get: seconds since the epoch
inline constexpr std::string_view kRollbackName = "confd:rollback";            // set N
inline constexpr std::string_view kConfirmWithinName = "confd:confirmWithin";  // set SECONDS
inline constexpr std::string_view kConfirmName = "confd:confirm";              // set (any value)
inline constexpr long kConfirmLimit = 24 * 3600;                               // seconds a timer may run at most

inline constexpr std::size_t kHistoryLimit = 20;
// A configuration larger than this is not kept: the history must fit the
// device's storage whatever a client stores.
inline constexpr std::size_t kHistoryEntryLimit = 256 * 1024;

struct HistoryEntry {
    unsigned number = 0;  // grows by one with each entry, never reused
    std::time_t time = 0;
    unsigned changed = 0;  // settings that differ from the entry before
    std::string peer;      // login of the client whose request saved it
    std::string note;      // why, when not an ordinary save ("rollback 3")
    std::string config;    // the saved file's text
    bool written = false;  // its file is there (or could not be made)
};

// Settings that differ between two configuration texts (present in one only
// counts as different).
unsigned count_changes(std::string_view before, std::string_view after);

class History {
public:
    explicit History(std::string dir);  // var/confd/history

    void load();
    // Keeps `config` as the newest entry, dropping the oldest past the limit;
    // its file is written by the next flush. A configuration equal to the
    // newest entry is not kept again. False when it is too large to keep.
    // `changed_since_last`, where the caller has counted them against the
    // newest entry, saves counting again.
    bool record(std::string_view config, std::string_view peer, std::string_view note, std::time_t now,
                std::optional<unsigned> changed_since_last = std::nullopt);
    // Writes the files of the entries kept since the last flush.
    void flush();
    bool unwritten() const;

    const std::vector<HistoryEntry>& entries() const { return entries_; }  // oldest first
    const HistoryEntry* find(unsigned number) const;

private:
    std::string dir_;
    std::vector<HistoryEntry> entries_;
};

// The pending confirmation: when the deadline passes, `config` is restored.
struct PendingConfirm {
    std::time_t deadline = 0;
    std::string peer;
    std::string config;
};

class ConfirmStore {
public:
    explicit ConfirmStore(std::string path);  // var/confd/confirm

    std::optional<PendingConfirm> load() const;
    bool save(const PendingConfirm& p) const;
    void clear() const;

private:
    std::string path_;
};

}  // namespace confd

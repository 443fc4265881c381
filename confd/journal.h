// The journal of saves (var/confd/journal): what makes a save durable with
// one append and one fdatasync. var/config is still replaced whole at every
// save, so that whoever reads it sees the save at once, but that write is
// not waited for on disk; after a power cut the journal says what it held.
//
// The file is records one after another: "LXJ1", the payload's length
// (4 bytes, little-endian), a 64-bit FNV-1a hash of the payload (8 bytes,
// little-endian) and the payload. The first record holds a whole
// configuration text, each later one the lines a save changed (see
// `config_delta`). The first record that is cut short or fails its hash ends
// the journal: an append cut by a crash counts as never made.
//
// Secrets are in it as they are in var/config: sealed. Owner-only.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fd.h"

namespace confd {

// The lines that turn `before` into `after`, both configuration texts in
// the daemon's file form (one line per name, names in order): every changed
// or added line whole, every line gone as its name alone. Nothing when
// either text is not in that form.
std::optional<std::string> config_delta(std::string_view before, std::string_view after);

// The journal that goes with a var/config: confd/journal beside it.
std::string journal_path(const std::string& config_path);
// For writers of var/config other than the daemon: what they write is the
// configuration from now on, whatever the journal says.
void forget_journal(const std::string& config_path);

// The lines of `config` with `delta` (as `config_delta` makes it) applied;
// nothing when either is not in the file form.
std::optional<std::string> apply_delta(std::string_view config, std::string_view delta);

// What a daemon starting over `records` and var/config's text (`file`,
// nothing when missing) must take for the configuration: the journal's
// last state where var/config is missing, torn, or one of the journal's
// earlier states (replaced but not yet on disk when the power went);
// nothing where var/config holds the last state already or was put there
// from outside.
std::optional<std::string> recovered_config(const std::vector<std::string>& records,
                                            const std::optional<std::string>& file);

// One framed record.
std::string journal_record(std::string_view payload);
// The payloads of the whole records at the start of `bytes`.
std::vector<std::string> journal_payloads(std::string_view bytes);

class Journal {
public:
    explicit Journal(std::string path);

    // The payloads on disk, oldest first; none when there is no journal.
    std::vector<std::string> load() const;
    // Makes `config` the journal's only record, durably, and keeps the
    // journal open for appends.
    bool restart(std::string_view config);
    // Appends one record and waits for the disk. False when the journal is
    // closed or the append failed; it is closed then.
    bool append(std::string_view payload);
    bool open() const { return bool(fd_); }
    std::size_t size() const { return size_; }
    void close() { fd_.reset(); }
    // Removes the journal: var/config alone holds the configuration.
    void remove();

    const std::string& path() const { return path_; }

private:
    std::string path_;
    dbcom::Fd fd_;
    std::size_t size_ = 0;
};

}  // namespace confd

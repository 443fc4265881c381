// The configuration journal (var/config.journal): the saves made since
// var/config was last written whole, so that a save costs one append and
// one fdatasync instead of a rewrite of the whole file.
//
// Layout: a head naming the var/config it continues (its inode, times and
// size, which a rewrite in place or a replacement changes) with a copy of
// its text, then records, then zeros up to the
// room made when the journal was started. A record is its payload's length
// (4 bytes), a hash of the payload (8 bytes) and the payload; the first
// record that is cut, zero or does not match its hash ends the journal, so
// that an append cut by a crash is ignored as a whole. A journal whose head
// names another var/config (one written since, or put there from outside)
// adds nothing to it.
//
// A record's payload: one history line ("number time changed peer note",
// each field escaped as a value) or an empty line, then the settings it
// changed, one escaped "name value" line each; a line of the name alone
// removes a table entry. Secrets are in it as they are in var/config:
// sealed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fd.h"
#include "files.h"

namespace lx {

std::string journal_path(const std::string& config_path);

struct JournalContents {
    FileIdentity base;                      // the var/config it continues (device not kept)
    std::string_view base_text;             // that var/config's text
    std::vector<std::string_view> records;  // the whole records' payloads, oldest first
    std::size_t end = 0;                    // offset after the last whole record
};
// Views into `bytes`; nothing when the head is not a journal's.
std::optional<JournalContents> parse_journal(std::string_view bytes);
// Whether `j` continues the var/config of that text and identity.
bool continues(const JournalContents& j, std::string_view config_text, const FileIdentity& config);

std::string journal_record(std::string_view payload);

// The head and the room of a new journal over `base_text`.
std::string journal_image(std::string_view base_text, const FileIdentity& base, std::size_t room);

// var/config as the daemon would write it now: the file with the records
// of its journal applied. Nothing when var/config cannot be read. For
// readers outside the daemon that need the current saved values.
std::optional<std::string> read_saved_config(const std::string& config_path);

// A record's history line and its settings lines.
struct RecordParts {
    std::string_view history, settings;
};
RecordParts split_record(std::string_view payload);

// The settings lines of records applied to a configuration text in file
// form (lines in name order, as the daemon writes it).
std::string apply_records(std::string_view config_text, const std::vector<std::string_view>& payloads);

// The daemon's open journal: appends whole records and makes them durable.
class JournalWriter {
public:
    // Writes a new journal over `base_text` (var/config as just written,
    // `base` its identity) with `room` bytes for records, durably, and
    // keeps it open. False when it could not be written.
    bool start(const std::string& path, std::string_view base_text, const FileIdentity& base, std::size_t room);
    // Appends records (already framed) and makes them durable with one
    // fdatasync. False when they do not fit the room or the write failed;
    // the journal is then closed and the caller writes var/config whole.
    bool append(std::string_view records);
    bool open() const { return bool(fd_); }
    bool empty() const { return end_ == start_; }
    void close() { fd_.reset(); }

private:
    dbcom::Fd fd_;
    std::size_t start_ = 0, end_ = 0, limit_ = 0;
};

}  // namespace lx

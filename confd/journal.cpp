// Framing, reading and appending of the journal of saves.
#include "journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "files.h"
#include "store.h"

namespace confd {

namespace {

// Every record starts with these four bytes, and journal_payloads stops at the first place where
// they are missing.
constexpr std::string_view kMagic = "LXJ1";
// The header is the magic, a 4-byte length and an 8-byte hash, so a payload always starts 16 bytes
// into its record.
constexpr std::size_t kHead = 4 + 4 + 8;

std::uint64_t fnv1a(std::string_view s)
{
    // These are the 64-bit FNV-1a offset basis and prime. Each byte is XORed in, then the hash is
    // multiplied, wrapping modulo 2^64.
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (unsigned char c : s) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    return h;
}

void put_le(std::string& out, std::uint64_t v, int bytes)
{
    // Writes the value least significant byte first: put_le(out, 0x0102, 4) appends 02 01 00 00.
    for (int i = 0; i < bytes; ++i)
        out += char((v >> (8 * i)) & 0xff);
}

std::uint64_t get_le(std::string_view in, int bytes)
{
    std::uint64_t v = 0;
    // Goes from the highest byte down, so that each shift moves the bytes read so far up, undoing
    // put_le. The caller must pass at least `bytes` bytes.
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(in[std::size_t(i)]);
    return v;
}

}  // namespace

std::optional<std::string> config_delta(std::string_view before, std::string_view after)
{
    const auto a = ordered_lines(before);
    const auto b = ordered_lines(after);
    if (!a || !b)
        return std::nullopt;
    return diff_lines(*a, *b).delta;
}

std::optional<std::string> apply_delta(std::string_view config, std::string_view delta)
{
    const auto a = ordered_lines(config);
    const auto d = ordered_lines(delta);
    if (!a || !d)
        return std::nullopt;
    std::string out;
    out.reserve(config.size() + delta.size());
    // A null change leaves the config's line as it was.
    merge_by_name(*a, *d, [&](const NamedLine* was, const NamedLine* change) {
        // A name alone removes; any other change is the line itself.
        const NamedLine* kept = change ? (change->line.size() > change->name.size() ? change : nullptr) : was;
        // A delta line that is only its name, such as "x", drops x. A longer one, such as "x 5",
        // is written in its place.
        if (kept) {
            out += kept->line;
            out += '\n';
        }
    });
    return out;
}

std::optional<std::string> recovered_config(const std::vector<std::string>& records,
                                            const std::optional<std::string>& file)
{
    // With no records there is nothing to recover, and var/config stands as it is.
    if (records.empty())
        return std::nullopt;
    std::string state = records.front();
    // The first record's state counts as earlier here, because with more records it is not the
    // last. The loop adds only states before the last index.
    bool earlier = file == state;
    for (std::size_t k = 1; k < records.size(); ++k) {
        auto next = apply_delta(state, records[k]);
        // A record that is not in the file form ends the replay, and the state reached so far
        // becomes the last state.
        if (!next)
            break;
        state = std::move(*next);
        earlier = earlier || (k + 1 < records.size() && file == state);
    }
    // Example: records full, d1 and d2 give S0, S1 and S2. A file equal to S2 gives nothing, a
    // file equal to S0 or S1 gives S2, and any other whole file gives nothing.
    if (file == state)
        return std::nullopt;
    // A file cut by a power failure reads as nothing or as zeros.
    const bool torn = !file || file->empty() || file->find('\0') != std::string::npos;
    if (earlier || torn)
        return state;
    return std::nullopt;
}

std::string journal_path(const std::string& config_path)
{
    return lx::dir_of(config_path) + "/confd/journal";
}

void forget_journal(const std::string& config_path)
{
    ::unlink(journal_path(config_path).c_str());
}

std::string journal_record(std::string_view payload)
{
    std::string r;
    r.reserve(kHead + payload.size());
    // A 3-byte payload makes a 19-byte record: 4 bytes of magic, 4 of length, 8 of hash and 3 of
    // payload.
    r += kMagic;
    put_le(r, payload.size(), 4);
    put_le(r, fnv1a(payload), 8);
    r += payload;
    return r;
}

std::vector<std::string> journal_payloads(std::string_view bytes)
{
    std::vector<std::string> out;
    while (bytes.size() >= kHead && bytes.starts_with(kMagic)) {
        const std::uint64_t len = get_le(bytes.substr(4), 4);
        // Here size is at least kHead, so the subtraction cannot wrap. A stated length that runs
        // past the end marks a record cut short.
        if (bytes.size() - kHead < len)
            break;
        const std::string_view payload = bytes.substr(kHead, len);
        if (fnv1a(payload) != get_le(bytes.substr(8), 8))
            break;
        out.emplace_back(payload);
        // Moves on to the next record, which starts right after this payload.
        bytes.remove_prefix(kHead + len);
    }
    return out;
}

Journal::Journal(std::string path) : path_(std::move(path)) {}

std::vector<std::string> Journal::load() const
{
    // A missing or unreadable file reads as no payloads.
    const auto bytes = lx::read_file(path_);
    return bytes ? journal_payloads(*bytes) : std::vector<std::string>{};
}

bool Journal::restart(std::string_view config)
{
    // The old descriptor goes first. After the rename it would name the replaced file, and appends
    // through it would not reach the new journal.
    fd_.reset();
    const std::string first = journal_record(config);
    // Its directory is made when it is missing.
    if (!lx::write_file_atomic(path_, first, 0600) &&
        !(lx::make_private_dir(lx::dir_of(path_)) && lx::write_file_atomic(path_, first, 0600)))
        return false;
    // With O_APPEND every write lands at the end. A failed open leaves fd_ empty, and open() then
    // reports false.
    fd_ = dbcom::Fd(::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW));
    // size_ counts bytes, headers included, so the caller can compare it with a limit.
    size_ = first.size();
    return open();
}

bool Journal::append(std::string_view payload)
{
    if (!fd_)
        return false;
    const std::string r = journal_record(payload);
    std::string_view rest = r;
    while (!rest.empty()) {
        const ssize_t n = ::write(fd_.get(), rest.data(), rest.size());
        // A write interrupted by a signal before writing anything is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // What was written of the record fails its hash and ends the
            // journal there; nothing may follow it.
            fd_.reset();
            return false;
        }
        rest.remove_prefix(std::size_t(n));
    }
    // The record counts only once fdatasync succeeds. On failure the descriptor is closed, so no
    // later record can follow one that may not be on disk.
    if (::fdatasync(fd_.get()) != 0) {
        fd_.reset();
        return false;
    }
    // Adds the whole framed record, header included.
    size_ += r.size();
    return true;
}

void Journal::remove()
{
    // Closing first stops appends to the removed file.
    fd_.reset();
    ::unlink(path_.c_str());
}

}  // namespace confd

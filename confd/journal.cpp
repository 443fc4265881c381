// The configuration journal's format, its reader and its writer.
#include "journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "codec.h"
#include "files.h"

namespace lx {

namespace {

constexpr std::string_view kMagic = "LXJ1";
constexpr std::size_t kHeadSize = 40;          // magic, 4 spare, inode, mtime, ctime, size
constexpr std::size_t kRecordHeadSize = 12;    // length, hash

// Word at a time: every reader of the saved configuration checks the whole
// journal.
std::uint64_t checksum(std::string_view s)
{
    std::uint64_t h = 0x6a09e667f3bcc909ull ^ s.size();
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        h = (h ^ w) * 0x9e3779b97f4a7c15ull;
        h ^= h >> 29;
    }
    for (; i < s.size(); ++i) {
        h = (h ^ static_cast<unsigned char>(s[i])) * 0x100000001b3ull;
        h ^= h >> 29;
    }
    return h;
}

void put(std::string& out, std::uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += char((v >> (8 * i)) & 0xff);
}

std::uint64_t get(std::string_view in, std::size_t at, int bytes)
{
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(in[at + std::size_t(i)]);
    return v;
}

// Lines split at each newline no backslash escapes; empty lines dropped.
template <typename F> void for_each_line(std::string_view text, F&& f)
{
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] == '\\') {
            ++i;
        } else if (i == text.size() || text[i] == '\n') {
            if (i > start)
                f(text.substr(start, std::min(i, text.size()) - start));
            start = i + 1;
        }
    }
}

bool has_value(std::string_view line)
{
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\')
            ++i;
        else if (line[i] == ' ')
            return true;
    }
    return false;
}

std::string name_of(std::string_view line)
{
    return dbcom::parse_namevalue(line).name.value_or("");
}

bool write_all_at(int fd, std::string_view s, off_t at)
{
    while (!s.empty()) {
        ssize_t n = ::pwrite(fd, s.data(), s.size(), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        s.remove_prefix(std::size_t(n));
        at += n;
    }
    return true;
}

}  // namespace

std::string journal_path(const std::string& config_path)
{
    return config_path + ".journal";
}

bool continues(const JournalContents& j, std::string_view config_text, const FileIdentity& config)
{
    return j.base.inode == config.inode && j.base.mtime_ns == config.mtime_ns && j.base.ctime_ns == config.ctime_ns &&
           j.base_text == config_text;
}

std::optional<JournalContents> parse_journal(std::string_view bytes)
{
    if (bytes.size() < kHeadSize || bytes.substr(0, kMagic.size()) != kMagic)
        return std::nullopt;
    JournalContents j;
    j.base.inode = get(bytes, 8, 8);
    j.base.mtime_ns = static_cast<long long>(get(bytes, 16, 8));
    j.base.ctime_ns = static_cast<long long>(get(bytes, 24, 8));
    const std::uint64_t size = get(bytes, 32, 8);
    j.base.size = size;
    if (size > bytes.size() - kHeadSize)
        return std::nullopt;
    j.base_text = bytes.substr(kHeadSize, size);
    std::size_t at = kHeadSize + size;
    while (bytes.size() - at >= kRecordHeadSize) {
        const std::uint64_t len = get(bytes, at, 4);
        if (len == 0 || len > bytes.size() - at - kRecordHeadSize)
            break;
        const std::string_view payload = bytes.substr(at + kRecordHeadSize, len);
        if (checksum(payload) != get(bytes, at + 4, 8))
            break;
        j.records.push_back(payload);
        at += kRecordHeadSize + len;
    }
    j.end = at;
    return j;
}

std::string journal_record(std::string_view payload)
{
    std::string out;
    out.reserve(kRecordHeadSize + payload.size());
    put(out, payload.size(), 4);
    put(out, checksum(payload), 8);
    out += payload;
    return out;
}

std::string journal_image(std::string_view base_text, const FileIdentity& base, std::size_t room)
{
    std::string out(kMagic);
    put(out, 0, 4);
    put(out, base.inode, 8);
    put(out, std::uint64_t(base.mtime_ns), 8);
    put(out, std::uint64_t(base.ctime_ns), 8);
    put(out, base_text.size(), 8);
    out += base_text;
    out.resize(out.size() + room, '\0');
    return out;
}

RecordParts split_record(std::string_view payload)
{
    for (std::size_t i = 0; i < payload.size(); ++i) {
        if (payload[i] == '\\')
            ++i;
        else if (payload[i] == '\n')
            return {payload.substr(0, i), payload.substr(i + 1)};
    }
    return {payload, {}};
}

std::string apply_records(std::string_view config_text, const std::vector<std::string_view>& payloads)
{
    // The last line each name got; one without a value removes the name.
    std::map<std::string, std::string_view, std::less<>> changes;
    for (std::string_view p : payloads)
        for_each_line(split_record(p).settings, [&](std::string_view l) { changes.insert_or_assign(name_of(l), l); });
    if (changes.empty())
        return std::string(config_text);
    std::string out;
    out.reserve(config_text.size() + 1024);
    auto emit = [&](std::string_view l) {
        if (has_value(l)) {
            out += l;
            out += '\n';
        }
    };
    // Both are in name order: one merging walk.
    auto c = changes.begin();
    for_each_line(config_text, [&](std::string_view l) {
        const std::string name = name_of(l);
        for (; c != changes.end() && c->first < name; ++c)
            emit(c->second);
        if (c != changes.end() && c->first == name)
            emit((c++)->second);
        else
            emit(l);
    });
    for (; c != changes.end(); ++c)
        emit(c->second);
    return out;
}

std::optional<std::string> read_saved_config(const std::string& config_path)
{
    // A compaction may replace var/config between the two reads: then the
    // journal names the new file, and both are read again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        dbcom::Fd fd(::open(config_path.c_str(), O_RDONLY | O_CLOEXEC));
        const auto id = fd ? file_identity(fd.get()) : std::nullopt;
        auto text = id ? read_file(fd.get()) : std::nullopt;
        if (!text)
            return std::nullopt;
        const auto bytes = read_file(journal_path(config_path));
        const auto j = bytes ? parse_journal(*bytes) : std::nullopt;
        if (j && continues(*j, *text, *id))
            return apply_records(*text, j->records);
        const auto now = file_identity(config_path);
        if (!now || now->inode == id->inode)
            return text;
    }
    return read_file(config_path);
}

bool JournalWriter::start(const std::string& path, std::string_view base_text, const FileIdentity& base,
                          std::size_t room)
{
    fd_.reset();
    const std::string image = journal_image(base_text, base, room);
    std::string tmp = path + ".XXXXXX";
    int raw = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (raw < 0)
        return false;
    dbcom::Fd fd(raw);
    // The room is written, not only reserved, so that an append overwrites
    // blocks the file already has and its fdatasync need not wait for the
    // file system's own journal.
    if (::fchmod(fd.get(), 0600) != 0 || !write_all_at(fd.get(), image, 0) || ::fsync(fd.get()) != 0 ||
        ::rename(tmp.c_str(), path.c_str()) != 0 || !sync_directory_of(path)) {
        ::unlink(tmp.c_str());
        return false;
    }
    fd_ = std::move(fd);
    start_ = end_ = image.size() - room;
    limit_ = image.size();
    return true;
}

bool JournalWriter::append(std::string_view records)
{
    if (!fd_ || records.size() > limit_ - end_) {
        fd_.reset();
        return false;
    }
    if (!write_all_at(fd_.get(), records, off_t(end_)) || ::fdatasync(fd_.get()) != 0) {
        // What reached the file may be a cut record: the next compaction
        // starts a new journal, nothing is appended after it.
        fd_.reset();
        return false;
    }
    end_ += records.size();
    return true;
}

}  // namespace lx

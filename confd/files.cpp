// Whole-file reads, atomic replacement and the device log.
#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "device_root.h"
#include "fd.h"

namespace lx {

namespace {

// write() may be cut short or interrupted: go on until all is written.
bool write_all(int fd, std::string_view s)
{
    while (!s.empty()) {
        ssize_t n = ::write(fd, s.data(), s.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        s.remove_prefix(std::size_t(n));
    }
    return true;
}

}  // namespace

std::string dir_of(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::optional<std::string> read_file(const std::string& path)
{
    dbcom::Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd)
        return std::nullopt;
    std::string out;
    char buf[8192];
    for (;;) {
        ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return out;
        out.append(buf, std::size_t(n));
    }
}

namespace {

// Puts the file at `tmp` in place of `path`. Where a file is there and the
// change need not be waited for, the two are exchanged and the old one then
// removed: a rename over a file that is still to be written out makes some
// filesystems write it out first, at the rename.
bool put_in_place(const std::string& tmp, const std::string& path, bool exchange)
{
    if (exchange && ::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
        if (::unlink(tmp.c_str()) == 0)  // the old file now
            return true;
        // Not a file that was there (a directory): put it back, as a rename
        // over it would have failed.
        ::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE);
        return false;
    }
    return ::rename(tmp.c_str(), path.c_str()) == 0;
}

bool replace(const std::string& path, std::string_view content, unsigned mode, bool durable, bool over_a_file = true)
{
    std::string tmp = path + ".XXXXXX";
    int raw = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (raw < 0)
        return false;
    dbcom::Fd fd(raw);
    bool ok = ::fchmod(fd.get(), mode) == 0 && write_all(fd.get(), content) && (!durable || ::fsync(fd.get()) == 0);
    fd.reset();
    if (ok)
        ok = put_in_place(tmp, path, over_a_file && !durable);
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    if (!durable)
        return true;
    // The rename itself is durable only once the directory is.
    dbcom::Fd dir(::open(dir_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return dir && ::fsync(dir.get()) == 0;
}

}  // namespace

bool write_file_atomic(const std::string& path, std::string_view content, unsigned mode)
{
    return replace(path, content, mode, true);
}

bool replace_file(const std::string& path, std::string_view content, unsigned mode)
{
    return replace(path, content, mode, false);
}

bool write_new_file(const std::string& path, std::string_view content, unsigned mode)
{
    return replace(path, content, mode, false, false);
}

bool sync_file(const std::string& path)
{
    dbcom::Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    dbcom::Fd dir(::open(dir_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd && dir && ::fsync(fd.get()) == 0 && ::fsync(dir.get()) == 0;
}

bool make_private_dir(const std::string& dir)
{
    for (std::size_t at = dir.find('/', 1);; at = dir.find('/', at + 1)) {
        const std::string level = dir.substr(0, at);
        if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (at == std::string::npos)
            break;
    }
    return ::chmod(dir.c_str(), 0700) == 0;
}

std::optional<FileIdentity> file_identity(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return FileIdentity{st.st_dev,
                        st.st_ino,
                        static_cast<unsigned long long>(st.st_size),
                        st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec,
                        st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec};
}

namespace {

// The log file this process writes to, kept open between entries: a daemon
// logs a few lines per request. It is the file at the log's path for as long
// as the path names the same file; another writer may start the log afresh.
class LogFile {
public:
    // The descriptor to append to, or -1.
    int get(const std::string& path)
    {
        // A device's storage is small: past its size the log starts afresh,
        // the previous one kept beside it.
        constexpr off_t kLogLimit = 256 * 1024;
        struct stat st {};
        const bool there = ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
        if (there && st.st_size > kLogLimit && ::rename(path.c_str(), (path + ".0").c_str()) == 0) {
            fd_.reset();
        } else if (fd_ && there && st.st_dev == dev_ && st.st_ino == ino_) {
            return fd_.get();
        }
        fd_ = dbcom::Fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0640));
        if (fd_ && ::fstat(fd_.get(), &st) == 0) {
            dev_ = st.st_dev;
            ino_ = st.st_ino;
        }
        return fd_.get();
    }

private:
    dbcom::Fd fd_;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
};

}  // namespace

void device_log(std::string_view tag, std::string_view text)
{
    // Both kept to the process's very end: a destructor may still log.
    static auto* lock = new std::mutex;
    static auto* file = new LogFile;
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%b %e %H:%M:%S", &tm);
    std::string line = stamp;
    line += " lumbrix ";
    line += tag;
    line += '[' + std::to_string(::getpid()) + "]: ";
    for (char c : text)
        line += (c == '\n' || c == '\r') ? ' ' : c;  // one entry, one line
    line += '\n';
    const std::lock_guard<std::mutex> hold(*lock);
    if (const int fd = file->get(device_path("/var/log/messages")); fd >= 0)
        write_all(fd, line);
}

}  // namespace lx

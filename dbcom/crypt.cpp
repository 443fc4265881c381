// Secrets through the device's encryption tool: the text goes to the
// exchange file, the tool replaces it with its output, and the output comes
// back to the caller.
//
// The exchange file has a fixed name in a shared directory and briefly holds
// a secret, so it is created without following a link, readable by its owner
// only, used by one caller at a time (a lock file beside it) and removed with
// unlink() after every use. The tool is started by its device path with an
// argument vector: no shell ever sees the text or a path.
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>

#include "dbcom.h"
#include "device_root.h"
#include "fd.h"

extern char** environ;

namespace dbcom {

namespace {

constexpr std::size_t kMaxOutput = 1023;  // what the tool may hand back per text

// Holds the device-wide lock on the exchange file for as long as it lives.
class ExchangeLock {
public:
    ExchangeLock()
        : fd_(::open(lx::device_path("/tmp/enc_dec.lock").c_str(),
                     O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600))
    {
        if (fd_)
            while (::flock(fd_.get(), LOCK_EX) != 0 && errno == EINTR) {
            }
    }

private:
    Fd fd_;
};

// Writes the tool's input: each text followed by its NUL. A file that is
// not ours, or not a regular file, is left alone.
bool write_input(const std::string& path, std::string_view data)
{
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    struct stat st {};
    if (fd && (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())) {
        errno = EPERM;
        fd.reset();
    }
    if (!fd) {
        std::perror("error in opening file:write_msg ");
        return false;
    }
    ::fchmod(fd.get(), 0600);  // a file left by someone else's umask
    std::string_view rest = data;
    while (!rest.empty()) {
        ssize_t n = ::write(fd.get(), rest.data(), rest.size());
        if (n < 0 && errno == EINTR)  // interrupted: write again
            continue;
        if (n <= 0) {
            std::perror("error in opening file:write_msg ");
            return false;
        }
        rest.remove_prefix(std::size_t(n));
    }
    return true;
}

// The tool started on the exchange file; -1 when it could not be.
pid_t start_tool(const char* word)
{
    std::string tool = lx::device_path("/usr/local/bin/db_enc");
    char* argv[] = {tool.data(), const_cast<char*>(word), nullptr};
    pid_t pid = -1;
    return ::posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv, environ) == 0 ? pid : -1;
}

// True when the tool exited with status 0; a tool that failed may have
// left the clear text in the file, which must not pass for its output.
bool tool_succeeded(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The tool's output, at most `limit` bytes; empty when there is none.
std::string read_output(const std::string& path, std::size_t limit)
{
    Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) {
        std::perror("error in opening file:read_result ");
        return {};
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        std::perror("Error: ");
        return {};
    }
    std::string out(limit, '\0');
    std::size_t got = 0;
    while (got < limit) {
        ssize_t n = ::read(fd.get(), out.data() + got, limit - got);
        if (n < 0 && errno == EINTR)  // interrupted: read again
            continue;
        if (n <= 0)
            break;
        got += std::size_t(n);
    }
    out.resize(got);
    return out;
}

}  // namespace

// The lock is held from the input's write to the output's removal, and
// let go then, so that the caller may start another run.
class ToolRun::Exchange {
public:
    Exchange(const char* word, std::string_view input, std::size_t limit)
        : path_(lx::device_path("/tmp/enc_dec.txt")), limit_(limit)
    {
        lock_.emplace();
        written_ = write_input(path_, input);
        if (written_)
            pid_ = start_tool(word);
    }
    ~Exchange() { (void)output(); }
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    std::string output()
    {
        if (done_ || !written_) {
            lock_.reset();
            return {};
        }
        done_ = true;
        std::string out = pid_ > 0 && tool_succeeded(pid_) ? read_output(path_, limit_) : std::string();
        ::unlink(path_.c_str());
        lock_.reset();
        return out;
    }

private:
    std::optional<ExchangeLock> lock_;  // taken before the file is touched, let go once it is gone
    std::string path_;
    std::size_t limit_;
    bool written_ = false;  // the file is ours to read and remove
    pid_t pid_ = -1;
    bool done_ = false;
};

ToolRun::ToolRun(const char* word, std::string_view input, std::size_t limit)
    : exchange_(std::make_unique<Exchange>(word, input, limit))
{
}

ToolRun::~ToolRun() = default;

std::string ToolRun::output() { return exchange_->output(); }

namespace {

std::string through_tool(const char* word, std::string_view input, std::size_t limit)
{
    return ToolRun(word, input, limit).output();
}

// One text in, its output up to the first NUL back.
std::string one_text(const char* word, std::string_view text)
{
    std::string input(text);
    input += '\0';
    std::string out = through_tool(word, input, kMaxOutput);
    out.resize(std::min(out.size(), out.find('\0')));
    return out;
}

}  // namespace

std::string db_encrypt(std::string_view text) { return one_text("encrypt", text); }

std::string db_decrypt(std::string_view text) { return one_text("decrypt", text); }

namespace {

std::string each_input(const std::vector<std::string>& sealed)
{
    std::string input;
    for (const std::string& s : sealed) {
        input += s.substr(0, s.find('\0'));
        input += '\0';
    }
    return input;
}

}  // namespace

DecryptEach::DecryptEach(const std::vector<std::string>& sealed) : count_(sealed.size())
{
    if (count_ > 0)
        run_.emplace("decrypt-each", each_input(sealed), (kMaxOutput + 1) * count_);
}

std::vector<std::string> DecryptEach::opened()
{
    const std::string out = run_ ? run_->output() : std::string();
    std::vector<std::string> opened;
    std::size_t pos = 0;
    for (std::size_t i = 0; i < count_; ++i) {
        const std::size_t end = out.find('\0', pos);
        if (end == std::string::npos)
            break;
        opened.push_back(out.substr(pos, std::min(end - pos, kMaxOutput)));
        pos = end + 1;
    }
    opened.resize(count_);
    return opened;
}

std::vector<std::string> db_decrypt_each(const std::vector<std::string>& sealed)
{
    return DecryptEach(sealed).opened();
}

}  // namespace dbcom

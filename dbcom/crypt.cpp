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

#include "dbcom.h"
#include "device_root.h"
#include "fd.h"

extern char** environ;

namespace dbcom {

namespace {

constexpr std::size_t kMaxOutput = 1023;  // what the tool may hand back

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

// True when the tool ran and exited with status 0; a tool that failed may
// have left the clear text in the file, which must not pass for its output.
bool run_tool(const char* word)
{
    std::string tool = lx::device_path("/usr/local/bin/db_enc");
    char* argv[] = {tool.data(), const_cast<char*>(word), nullptr};
    pid_t pid;
    if (::posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv, environ) != 0)
        return false;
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

std::string through_tool(const char* word, std::string_view input, std::size_t limit)
{
    ExchangeLock lock;
    std::string path = lx::device_path("/tmp/enc_dec.txt");
    if (!write_input(path, input))
        return {};
    std::string out = run_tool(word) ? read_output(path, limit) : std::string();
    ::unlink(path.c_str());
    return out;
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

std::vector<std::string> db_decrypt_each(const std::vector<std::string>& sealed)
{
    if (sealed.empty())
        return {};
    std::string input;
    for (const std::string& s : sealed) {
        input += s.substr(0, s.find('\0'));
        input += '\0';
    }
    const std::string out = through_tool("decrypt-each", input, (kMaxOutput + 1) * sealed.size());
    std::vector<std::string> opened;
    std::size_t pos = 0;
    for (std::size_t i = 0; i < sealed.size(); ++i) {
        const std::size_t end = out.find('\0', pos);
        if (end == std::string::npos)
            break;
        opened.push_back(out.substr(pos, std::min(end - pos, kMaxOutput)));
        pos = end + 1;
    }
    opened.resize(sealed.size());
    return opened;
}

}  // namespace dbcom

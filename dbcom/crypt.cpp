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

// Writes the text and its NUL for the tool. A file that is not ours, or not a
// regular file, is left alone.
bool write_input(const std::string& path, std::string_view text)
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
    std::string data(text);
    data += '\0';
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

// The tool's output, up to its first NUL; empty when there is none.
std::string read_output(const std::string& path)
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
    std::string out(kMaxOutput, '\0');
    std::size_t got = 0;
    while (got < kMaxOutput) {
        ssize_t n = ::read(fd.get(), out.data() + got, kMaxOutput - got);
        if (n < 0 && errno == EINTR)  // interrupted: read again
            continue;
        if (n <= 0)
            break;
        got += std::size_t(n);
    }
    out.resize(got);
    return out.substr(0, out.find('\0'));
}

std::string through_tool(const char* word, std::string_view text)
{
    ExchangeLock lock;
    std::string path = lx::device_path("/tmp/enc_dec.txt");
    if (!write_input(path, text))
        return {};
    std::string out = run_tool(word) ? read_output(path) : std::string();
    ::unlink(path.c_str());
    return out;
}

}  // namespace

std::string db_encrypt(std::string_view text) { return through_tool("encrypt", text); }

std::string db_decrypt(std::string_view text) { return through_tool("decrypt", text); }

}  // namespace dbcom

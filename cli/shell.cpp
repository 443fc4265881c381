// Shell-wide state and the services handlers share with the parser.
#include "shell.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "device_root.h"
#include "fd.h"
#include "text.h"

namespace shell {

namespace {
dbcom::HandlePtr g_handle;
}

dbcom::Handle* state = nullptr;
std::string APMODE;
std::string pmt;
std::string prompt;
std::string menupath;

bool for_each_line(const std::string& path, const std::function<bool(const std::string&)>& fn)
{
    // A handler may end the shell from inside `fn`: the file and the buffer
    // are released on the way out.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rbe"), &std::fclose);
    if (!f)
        return false;
    struct Line {
        char* text = nullptr;
        std::size_t cap = 0;
        ~Line() { std::free(text); }
    } buf;
    ssize_t n;
    while ((n = ::getline(&buf.text, &buf.cap, f.get())) > 0) {
        if (buf.text[n - 1] != '\n' || !fn(std::string(buf.text, std::size_t(n - 1))))
            break;
    }
    return true;
}

std::optional<std::string> file_line_containing(const std::string& path, std::string_view part)
{
    // Read whole and searched at once: the shell's start reads var/config so.
    const dbcom::Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd)
        return std::nullopt;
    std::string text;
    char block[8192];
    for (;;) {
        const ssize_t n = ::read(fd.get(), block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(block, static_cast<std::size_t>(n));
    }
    if (const auto line = dbcom::first_line_containing(text, part))
        return std::string(*line);
    return std::nullopt;
}

void run_system(const std::string& line)
{
    std::fflush(stdout);
    std::fflush(stderr);
    if (std::system(line.c_str()) != 0) {
        // the interpreter and the command report their own failures
    }
}

void db_init()
{
    g_handle = dbcom::dbcom_init(lx::device_path("/tmp/confd_get"), lx::device_path("/tmp/confd_set"), 1);
    state = g_handle.get();
    if (!state)
        std::puts("db handler initialisation error ");
}

}  // namespace shell

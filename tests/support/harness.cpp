// Test harness: temporary device roots, the daemon and piped runs.
#include "harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace lxtest {
namespace fs = std::filesystem;

// Built programs live under LX_BIN_DIR, and exec_program matches this same prefix when deciding to
// run a program under the emulator.
std::string bin(const std::string& name) { return std::string(LX_BIN_DIR) + "/" + name; }

namespace {

#ifdef LX_EMULATOR
// Cross builds run every built program under the emulator. Each is started
// through a link to the emulator named after the program, so that the
// process keeps the program's name (the reboot utility finds the daemon by
// it).
std::vector<std::string> emulator_words(const std::string& program)
{
    // LX_EMULATOR is a ';'-separated command whose first word is replaced by a link named after
    // the program, e.g. "emu;-x" for .../bin/confd gives {.../emulated/confd, "-x"}; an empty
    // LX_EMULATOR throws from at(0).
    std::vector<std::string> words;
    std::stringstream ss(LX_EMULATOR);
    for (std::string w; std::getline(ss, w, ';');)
        words.push_back(w);
    const fs::path links = fs::path(LX_BIN_DIR).parent_path() / "emulated";
    std::error_code ec;
    fs::create_directories(links, ec);
    const fs::path link = links / fs::path(program).filename();
    fs::create_symlink(words.at(0), link, ec);  // already there: fine
    words[0] = link;
    return words;
}

// The device utilities that mkroot copied into the root become scripts that
// start the copied program under the emulator, kept under .emulated/.
void emulate_utilities(const std::string& root)
{
    // Only files that start with the ELF magic are wrapped; scripts and other files here are left
    // as they are.
    for (const char* dir : {"usr/local/bin", "sbin"}) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(root + "/" + dir, ec)) {
            std::ifstream in(e.path(), std::ios::binary);
            char magic[4] = {};
            if (!in.read(magic, 4) || std::string_view(magic, 4) != "\x7f" "ELF")
                continue;
            in.close();
            const fs::path moved = fs::path(root) / ".emulated" / dir / e.path().filename();
            fs::create_directories(moved.parent_path());
            fs::rename(e.path(), moved);
            // The wrapper passes its own $0 after -0, then the moved program and every argument.
            std::string script = "#!/bin/sh\nexec";
            for (const std::string& w : emulator_words(e.path()))
                script += " '" + w + "'";
            script += " -0 \"$0\" '" + moved.string() + "' \"$@\"\n";
            std::ofstream(e.path()) << script;
            fs::permissions(e.path(), fs::perms(0755));
        }
    }
}
#endif

}  // namespace

// path_ must be set before run_program, which exports it as LUMBRIX_ROOT for mkroot; a non-zero
// mkroot exit throws with mkroot's combined output.
TempRoot::TempRoot()
{
    char tmpl[] = "/tmp/lx.XXXXXX";
    if (!::mkdtemp(tmpl))
        throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
    RunResult r = run_program(*this, {bin("mkroot"), path_});
    if (r.status != 0)
        throw std::runtime_error("mkroot failed: " + r.out);
#ifdef LX_EMULATOR
    emulate_utilities(path_);
#endif
}

// Errors go into ec so the destructor never throws, even when the root is already gone.
TempRoot::~TempRoot()
{
    std::error_code ec;
    fs::remove_all(path_, ec);
    fs::remove(path_ + ".vendor-key.pem", ec);  // mkroot's vendor key, beside the root
}

// A file that cannot be opened reads as "", the same as an empty one.
std::string TempRoot::read(const std::string& rel) const
{
    std::ifstream in(file(rel), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void TempRoot::write(const std::string& rel, const std::string& content) const
{
    fs::create_directories(fs::path(file(rel)).parent_path());
    std::ofstream out(file(rel), std::ios::binary | std::ios::trunc);
    out << content;
}

namespace {

// True only when something listens at path, so a socket file left by a stopped daemon counts as
// not ready. A path longer than sun_path holds is cut short, hence the short root.
bool accepts(const std::string& path)
{
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    ::close(fd);
    return ok;
}

// The parent gets the pid (-1 if fork fails). The child sends out_fd to both stdout and stderr, so
// output arrives merged; a negative fd keeps the test's own stream.
pid_t spawn(const std::vector<std::string>& argv, const std::string& root, const std::vector<std::string>& env,
            int in_fd, int out_fd)
{
    pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    if (in_fd >= 0)
        ::dup2(in_fd, 0);
    if (out_fd >= 0) {
        ::dup2(out_fd, 1);
        ::dup2(out_fd, 2);
    }
    exec_program(argv, root, env);
}

// A normal exit gives its code and a signal gives 128 plus its number, e.g. SIGKILL gives 137.
int wait_status(pid_t pid)
{
    int st = 0;
    while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(st))
        return WEXITSTATUS(st);
    if (WIFSIGNALED(st))
        return 128 + WTERMSIG(st);
    return -1;
}

}  // namespace

// putenv keeps pointers into env's strings; they stay valid because this function ends only in
// execv or _Exit.
void exec_program(const std::vector<std::string>& argv, const std::string& root, const std::vector<std::string>& env)
{
    if (!root.empty())
        ::setenv("LUMBRIX_ROOT", root.c_str(), 1);
    for (const std::string& e : env)
        ::putenv(const_cast<char*>(e.c_str()));
    std::vector<std::string> words = argv;
#ifdef LX_EMULATOR
    if (argv.at(0).starts_with(std::string(LX_BIN_DIR) + "/")) {
        words = emulator_words(argv[0]);
        words.insert(words.end(), argv.begin(), argv.end());
    }
#endif
    std::vector<char*> args;
    for (const std::string& a : words)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    // _Exit skips the atexit handlers and stream buffers copied from the parent.
    std::_Exit(127);
}

Daemon::Daemon(const TempRoot& root, std::vector<std::string> args) : root_(root), args_(std::move(args)) { start(); }

Daemon::~Daemon() { stop(); }

// Without an executable confd, pid_ stays -1 and stop does nothing. Otherwise both sockets are
// polled every 5 ms for up to 10 s.
void Daemon::start()
{
    if (::access(bin("confd").c_str(), X_OK) != 0)
        return;
    std::vector<std::string> argv = {bin("confd")};
    argv.insert(argv.end(), args_.begin(), args_.end());
    pid_ = spawn(argv, root_.path(), {}, -1, -1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (accepts(root_.file("tmp/confd_get")) && accepts(root_.file("tmp/confd_set")))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    throw std::runtime_error("confd did not start");
}

void Daemon::stop()
{
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    wait_status(pid_);
    pid_ = -1;
}

void Daemon::kill_hard()
{
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGKILL);
    wait_status(pid_);
    pid_ = -1;
}

// stop reaps the old process first, so start's socket check can only be answered by the new
// daemon.
void Daemon::restart()
{
    stop();
    start();
}

RunResult run_program(const TempRoot& root, const std::vector<std::string>& argv, const std::string& input,
                      const std::vector<std::string>& env, int limit_s)
{
    int in_pipe[2], out_pipe[2];
    // Close-on-exec leaves the child only its dup2 copies, so output ends once the child and
    // whatever inherited its stdout have closed it.
    if (::pipe2(in_pipe, O_CLOEXEC) != 0 || ::pipe2(out_pipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    ::signal(SIGPIPE, SIG_IGN);
    // SIGPIPE is ignored so writing input to a child that has already exited fails instead of
    // killing the test.
    pid_t pid = spawn(argv, root.path(), env, in_pipe[0], out_pipe[1]);
    ::close(in_pipe[0]);
    ::close(out_pipe[1]);

    std::size_t written = 0;
    int in_fd = in_pipe[1];
    if (input.empty()) {
        ::close(in_fd);
        in_fd = -1;
    }
    RunResult r;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit_s);
    for (;;) {
        // Reading and writing share one loop, so a child that fills its output pipe before reading
        // all its input cannot stall both sides.
        pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {in_fd, POLLOUT, 0}};
        int n = ::poll(fds, in_fd >= 0 ? 2 : 1, 100);
        if (n < 0 && errno != EINTR)
            break;
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            char buf[4096];
            ssize_t got = ::read(out_pipe[0], buf, sizeof buf);
            if (got <= 0)
                break;
            r.out.append(buf, static_cast<std::size_t>(got));
        }
        // POLLERR or POLLHUP means the child closed stdin; the write then fails and the pipe is
        // closed.
        if (in_fd >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t put = ::write(in_fd, input.data() + written, input.size() - written);
            if (put > 0)
                written += static_cast<std::size_t>(put);
            if (put < 0 || written == input.size()) {
                ::close(in_fd);
                in_fd = -1;
            }
        }
        // Each pass waits at most 100 ms, so a run stops soon after limit_s seconds; the killed
        // child is reaped below.
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            break;
        }
    }
    if (in_fd >= 0)
        ::close(in_fd);
    ::close(out_pipe[0]);
    r.status = wait_status(pid);
    return r;
}

RunResult run_cli(const TempRoot& root, const std::string& input, const std::vector<std::string>& env, int limit_s)
{
    return run_program(root, {bin("cli")}, input, env, limit_s);
}

}  // namespace lxtest

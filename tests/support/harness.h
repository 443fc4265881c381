// End-to-end support shared by every test area: a temporary device root made
// by the real mkroot, the real daemon serving it, and the real shell run on
// it with piped input.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace lxtest {

std::string bin(const std::string& name);  // path of a built binary

// In a forked child: sets LUMBRIX_ROOT (unless empty) and the extra
// "NAME=value" entries, then runs argv; never returns.
[[noreturn]] void exec_program(const std::vector<std::string>& argv, const std::string& root,
                               const std::vector<std::string>& env);

// A fresh device root under /tmp (short: socket paths are limited), removed
// with everything in it when the object goes.
class TempRoot {
public:
    TempRoot();
    ~TempRoot();
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& rel) const { return path_ + "/" + rel; }
    std::string read(const std::string& rel) const;
    void write(const std::string& rel, const std::string& content) const;

private:
    std::string path_;
};

// The configuration daemon serving a root; ready once both sockets accept.
// Stopped with SIGTERM when the object goes. Does nothing when confd has not
// been built. `args` follow the program's name.
class Daemon {
public:
    explicit Daemon(const TempRoot& root, std::vector<std::string> args = {});
    ~Daemon();
    Daemon(const Daemon&) = delete;
    Daemon& operator=(const Daemon&) = delete;

    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    void stop();           // SIGTERM and wait
    void kill_hard();      // SIGKILL and wait
    void restart();

private:
    void start();
    const TempRoot& root_;
    std::vector<std::string> args_;
    pid_t pid_ = -1;
};

struct RunResult {
    std::string out;  // standard output and standard error, as the terminal shows them
    int status = -1;  // exit status, or 128 + signal
};

// Runs build/bin/cli on the root with `input` on a pipe. Extra environment
// entries are "NAME=value". Killed after `limit_s` seconds.
RunResult run_cli(const TempRoot& root, const std::string& input, const std::vector<std::string>& env = {},
                  int limit_s = 30);

// Runs any program with an argument vector on the root's environment.
RunResult run_program(const TempRoot& root, const std::vector<std::string>& argv, const std::string& input = "",
                      const std::vector<std::string>& env = {}, int limit_s = 30);

}  // namespace lxtest

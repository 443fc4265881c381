// A real SSH server for end-to-end tests: sshd on a free loopback port with
// a host key, a client key and a configuration of its own in a temporary
// folder, letting in only the user running the tests with that key, and
// forcing every session to run the shell on one device root. Nothing of the
// machine's own accounts or SSH configuration is read or changed.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "harness.h"

namespace lxtest {

class SshServer {
public:
    explicit SshServer(const TempRoot& device);
    ~SshServer();  // stops sshd and removes its folder
    SshServer(const SshServer&) = delete;
    SshServer& operator=(const SshServer&) = delete;

    // Empty when sshd is serving; otherwise why it could not start.
    const std::string& failure() const { return failure_; }
    pid_t pid() const { return pid_; }
    // The client's argument vector for one session with a terminal.
    std::vector<std::string> client() const;
    // Processes started below sshd's listener: its sessions and everything
    // they run.
    std::vector<pid_t> session_processes() const;

private:
    bool start(const std::string& root);
    std::string dir_;
    std::string user_;
    std::string accounts_;  // the account list sshd is lent, if any
    int port_ = 0;
    pid_t pid_ = -1;
    std::string failure_;
};

}  // namespace lxtest

// Real servers on loopback for the transfer tests: FTP, HTTP and HTTPS
// (tests/support/servers.py on the system interpreter, with the system's
// FTP server library) and TFTP (the system's TFTP daemon). Each listens on
// 127.0.0.1 on a port of its own, serves a folder of the test's, and is
// ended with its whole process group when the object goes, also when the
// test fails. A server that cannot start says why in `why()`.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace lxtest {

class LoopbackServer {
public:
    ~LoopbackServer();
    LoopbackServer(LoopbackServer&& o) noexcept
        : pid_(std::exchange(o.pid_, -1)), port_(std::exchange(o.port_, 0)), why_(std::move(o.why_))
    {
    }
    LoopbackServer& operator=(LoopbackServer&&) = delete;

    bool running() const { return port_ > 0; }
    const std::string& why() const { return why_; }
    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

    // The FTP server's login comes on its standard input, never its
    // command line.
    enum class FtpMode { normal, stall, active_only };  // stall: no data connection ever
    static LoopbackServer ftp(const std::string& dir, const std::string& user, const std::string& password,
                              FtpMode mode = FtpMode::normal);
    // `stall`: every answer stops after its headers and a few bytes.
    static LoopbackServer http(const std::string& dir, bool stall = false);
    static LoopbackServer https(const std::string& dir, const std::string& cert, const std::string& key);
    static LoopbackServer tftp(const std::string& dir);

private:
    LoopbackServer() = default;
    // Starts argv in a process group of its own with `input` on standard
    // input; the port is its first output line, or `port` when given, once
    // a UDP socket is bound there.
    void start(const std::vector<std::string>& argv, const std::string& input, int udp_port = 0);

    pid_t pid_ = -1;
    int port_ = 0;
    std::string why_;
};

// A folder a server serves, readable by a server that dropped its
// privileges; removed with its content when the object goes.
class ServedDir {
public:
    ServedDir();
    ~ServedDir();
    ServedDir(const ServedDir&) = delete;
    ServedDir& operator=(const ServedDir&) = delete;
    const std::string& path() const { return path_; }
    std::string read(const std::string& name) const;
    void write(const std::string& name, const std::string& content) const;

private:
    std::string path_;
};

#define REQUIRE_SERVER(s)                                   \
    if (!(s).running()) {                                   \
        GTEST_SKIP() << "loopback server: " << (s).why();   \
    }

// Skips the test, saying why, when `s` could not start.
#define REQUIRE_SERVER(s)                                 \
    if (!(s).running()) {                                 \
        GTEST_SKIP() << "loopback server: " << (s).why(); \
    }

// A self-signed certificate for 127.0.0.1 and localhost, made with the
// openssl command: cert.pem and key.pem in `dir`. False when it could not be
// made.
bool make_certificate(const std::string& dir);

}  // namespace lxtest

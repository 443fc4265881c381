#include "servers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "harness.h"

namespace lxtest {

namespace {

using Clock = std::chrono::steady_clock;

const std::string kPython = "/usr/bin/python3";
const std::string kScript = std::string(LX_TEST_SUPPORT_DIR) + "/servers.py";
const std::string kTftpd = "/usr/sbin/in.tftpd";

// A UDP port on loopback that nothing holds right now.
int free_udp_port()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

bool udp_bound(int port)
{
    std::ifstream in("/proc/net/udp");
    char want[32];
    std::snprintf(want, sizeof want, "0100007F:%04X", port);
    std::string line;
    while (std::getline(in, line))
        if (line.find(want) != std::string::npos)
            return true;
    return false;
}

// The first line `fd` gives within `ms`; empty when none came.
std::string first_line(int fd, int ms)
{
    std::string text;
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (text.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, int(left)) <= 0)
            return {};
        char buf[256];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            return {};
        text.append(buf, std::size_t(n));
    }
    return text.substr(0, text.find('\n'));
}

}  // namespace

void LoopbackServer::start(const std::vector<std::string>& argv, const std::string& input, int udp_port)
{
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
        why_ = "no pipes";
        return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        ::setpgid(0, 0);  // its helpers end with it
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        exec_program(argv, "", {});
    }
    ::close(in[0]);
    ::close(out[1]);
    if (!input.empty() && ::write(in[1], input.data(), input.size()) < 0)
        why_ = "cannot hand over the login";
    ::close(in[1]);
    if (udp_port) {
        for (int i = 0; i < 100 && !udp_bound(udp_port); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (udp_bound(udp_port))
            port_ = udp_port;
    } else {
        port_ = std::atoi(first_line(out[0], 15000).c_str());
    }
    ::close(out[0]);
    if (port_ <= 0) {
        port_ = 0;
        why_ = argv[0] + " did not start serving";
    }
}

LoopbackServer::~LoopbackServer()
{
    if (pid_ <= 0)
        return;
    ::kill(-pid_, SIGTERM);
    ::kill(pid_, SIGTERM);
    const auto end = Clock::now() + std::chrono::seconds(3);
    int st = 0;
    while (::waitpid(pid_, &st, WNOHANG) == 0) {
        if (Clock::now() > end) {
            ::kill(-pid_, SIGKILL);
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &st, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(-pid_, SIGKILL);  // helpers that outlived their parent
}

LoopbackServer LoopbackServer::ftp(const std::string& dir, const std::string& user, const std::string& password,
                                   FtpMode mode)
{
    LoopbackServer s;
    std::vector<std::string> argv{kPython, kScript, "ftp", dir};
    if (mode == FtpMode::stall)
        argv.push_back("stall");
    if (mode == FtpMode::active_only)
        argv.push_back("active");
    s.start(argv, user + "\n" + password + "\n");
    return s;
}

LoopbackServer LoopbackServer::http(const std::string& dir, bool stall)
{
    LoopbackServer s;
    std::vector<std::string> argv{kPython, kScript, "http", dir};
    if (stall)
        argv.push_back("stall");
    s.start(argv, "");
    return s;
}

LoopbackServer LoopbackServer::https(const std::string& dir, const std::string& cert, const std::string& key)
{
    LoopbackServer s;
    s.start({kPython, kScript, "https", dir, cert, key}, "");
    return s;
}

LoopbackServer LoopbackServer::tftp(const std::string& dir)
{
    LoopbackServer s;
    if (::access(kTftpd.c_str(), X_OK) != 0) {
        s.why_ = kTftpd + " is not installed";
        return s;
    }
    if (::geteuid() != 0) {
        s.why_ = kTftpd + " needs root to serve a folder";
        return s;
    }
    const int port = free_udp_port();
    s.start({kTftpd, "-L", "-a", "127.0.0.1:" + std::to_string(port), "-s", dir}, "", port);
    return s;
}

ServedDir::ServedDir()
{
    char tmpl[] = "/tmp/lxs.XXXXXX";
    path_ = ::mkdtemp(tmpl) ? tmpl : "";
    ::chmod(path_.c_str(), 0755);
}

ServedDir::~ServedDir()
{
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string ServedDir::read(const std::string& name) const
{
    std::ifstream in(path_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void ServedDir::write(const std::string& name, const std::string& content) const
{
    const std::string file = path_ + "/" + name;
    std::ofstream(file, std::ios::binary) << content;
    ::chmod(file.c_str(), 0644);
}

bool make_certificate(const std::string& dir)
{
    const std::vector<std::string> argv{"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                                        "ec_paramgen_curve:P-256", "-nodes", "-days", "1", "-subj",
                                        "/CN=localhost", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost",
                                        "-keyout", dir + "/key.pem", "-out", dir + "/cert.pem"};
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        exec_program(argv, "", {});
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    return WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

}  // namespace lxtest

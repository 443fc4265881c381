// sshd for the tests: keys made with ssh-keygen, a configuration written
// here, the server run in the foreground and stopped with SIGTERM.
#include "sshd.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace lxtest {
namespace fs = std::filesystem;

namespace {

// Paths of the three OpenSSH programs. The constructor checks that sshd and ssh can be run before
// anything else; ssh-keygen is judged only by its exit status.
constexpr const char* kSshd = "/usr/sbin/sshd";
constexpr const char* kSsh = "/usr/bin/ssh";
constexpr const char* kKeygen = "/usr/bin/ssh-keygen";

// Reads a whole file as bytes; a file that cannot be opened gives an empty string.
std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A loopback port nobody listens on just now.
int free_port()
{
    // Binding to port 0 lets the kernel pick a free port, which getsockname then reports; 0 comes
    // back if either call fails. The socket is closed before sshd binds, so another process can
    // take the port in between, which is why start treats "Address already in use" as a reason to
    // try again.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

// True once a TCP connect to the loopback port succeeds; start polls this to learn when sshd is
// listening.
bool accepts(int port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

// sshd running as root separates privileges under an account of its own.
// Where the machine has none, sshd alone sees one: a copy of the account
// list with it added, mounted over /etc/passwd in a mount namespace of its
// own. The machine's own list is never touched.
std::string account_list_for_sshd(const std::string& dir, const passwd& user)
{
    // Nothing is lent, and an empty path is returned, unless the tests run as root on a machine
    // with no "sshd" account.
    if (::getuid() != 0 || ::getpwnam("sshd"))
        return {};
    std::string list = slurp("/etc/passwd");
    // Makes sure the appended entries each begin on a line of their own.
    if (!list.empty() && list.back() != '\n')
        list += '\n';
    // An entry for the test user, rebuilt from its getpwuid record with an empty comment field.
    list += std::string(user.pw_name) + ":x:" + std::to_string(user.pw_uid) + ":" + std::to_string(user.pw_gid) +
            "::" + user.pw_dir + ":" + user.pw_shell + "\n";
    // The privilege separation account, uid and gid 65534, home /run/sshd.
    list += "sshd:x:65534:65534::/run/sshd:/usr/sbin/nologin\n";
    const std::string path = dir + "/passwd";
    std::ofstream(path) << list;
    return path;
}

// Runs in the forked child. setpgid puts sshd in a process group of its own. Any failure before
// exec writes its reason to the log and exits with status 1, so the parent's waitpid loop sees the
// exit and reports that text.
[[noreturn]] void run_sshd(const std::string& accounts, const std::vector<std::string>& argv, const std::string& log)
{
    ::setpgid(0, 0);
    // Making every mount private first keeps the bind mount over /etc/passwd inside this namespace
    // instead of propagating to the machine's.
    if (!accounts.empty() &&
        (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
         ::mount(accounts.c_str(), "/etc/passwd", nullptr, MS_BIND, nullptr) != 0)) {
        std::ofstream(log) << "no account \"sshd\" for privilege separation, and no mount namespace to lend one";
        std::_Exit(1);
    }
    // Hands the sshd command line to exec_program with no input and no extra environment.
    exec_program(argv, "", {});
}

}  // namespace

// Each step that fails sets failure_ and returns at once, leaving pid_ at -1, so the tests skip
// with that reason.
SshServer::SshServer(const TempRoot& device)
{
    if (::access(kSshd, X_OK) != 0 || ::access(kSsh, X_OK) != 0) {
        failure_ = "openssh-server or openssh-client is not installed";
        return;
    }
    // getpwuid returns static storage that the getpwnam call in account_list_for_sshd may
    // overwrite, so the record is copied into user first.
    const passwd* pw = ::getpwuid(::getuid());
    if (!pw) {
        failure_ = "the test user has no account entry";
        return;
    }
    user_ = pw->pw_name;
    const passwd user = *pw;
    // mkdtemp replaces the XXXXXX in place, so dir_ takes the created name from tmpl.
    char tmpl[] = "/tmp/lx.XXXXXX";
    if (!::mkdtemp(tmpl)) {
        failure_ = "mkdtemp failed";
        return;
    }
    dir_ = tmpl;
    // Privilege separation needs its empty directory when sshd runs as root.
    if (::getuid() == 0)
        ::mkdir("/run/sshd", 0755);
    for (const char* key : {"host_key", "client_key"}) {
        // ed25519 keys with an empty passphrase and an empty comment, written as host_key,
        // client_key and their .pub files in dir_.
        RunResult r = run_program(device, {kKeygen, "-q", "-t", "ed25519", "-N", "", "-C", "", "-f", dir_ + "/" + key});
        if (r.status != 0) {
            failure_ = "ssh-keygen failed: " + r.out;
            return;
        }
    }
    // The client's public key is the only key let in.
    std::ofstream(dir_ + "/authorized_keys") << slurp(dir_ + "/client_key.pub");
    accounts_ = account_list_for_sshd(dir_, user);
    // Up to three starts. The loop stops when pid_ holds a child, or when start returns false;
    // start returns true without a child only after "Address already in use".
    for (int attempt = 0; attempt < 3 && pid_ < 0; ++attempt)
        if (!start(device.path()))
            return;
}

bool SshServer::start(const std::string& root)
{
    port_ = free_port();
    std::ofstream(dir_ + "/known_hosts") << "[127.0.0.1]:" << port_ << ' ' << slurp(dir_ + "/host_key.pub");
    // ForceCommand makes every login run the cli with LUMBRIX_ROOT set to the device root,
    // whatever command the client asks for.
    std::ofstream(dir_ + "/sshd_config")
        << "Port " << port_ << "\n"
        << "ListenAddress 127.0.0.1\n"
        << "HostKey " << dir_ << "/host_key\n"
        << "PidFile none\n"
        << "AuthorizedKeysFile " << dir_ << "/authorized_keys\n"
        << "StrictModes no\n"
        << "UsePAM no\n"
        << "PasswordAuthentication no\n"
        << "KbdInteractiveAuthentication no\n"
        << "PubkeyAuthentication yes\n"
        << "PermitRootLogin prohibit-password\n"
        << "AllowUsers " << user_ << "\n"
        << "PrintMotd no\n"
        << "PrintLastLog no\n"
        << "LogLevel ERROR\n"
        << "ForceCommand LUMBRIX_ROOT=" << root << " exec " << bin("cli") << "\n";
    const std::string log = dir_ + "/sshd.log";
    // The child never returns from run_sshd; the parent goes on to wait for the port.
    pid_ = ::fork();
    if (pid_ == 0)
        run_sshd(accounts_, {kSshd, "-D", "-e", "-f", dir_ + "/sshd_config", "-E", log}, log);
    using clock = std::chrono::steady_clock;
    // sshd is given 10 s, polled every 20 ms.
    const auto deadline = clock::now() + std::chrono::seconds(10);
    while (clock::now() < deadline) {
        if (accepts(port_))
            return true;
        int st = 0;
        // sshd exited before listening: the reaped child is forgotten and its log becomes the
        // failure text. Only a port clash returns true, which lets the constructor try again with
        // a new port.
        if (::waitpid(pid_, &st, WNOHANG) == pid_) {
            pid_ = -1;
            failure_ = "sshd did not start: " + slurp(log);
            return slurp(log).find("Address already in use") != std::string::npos;  // another port, then
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // On time-out pid_ still names the running child, so the destructor stops it.
    failure_ = "sshd did not listen within 10 s";
    return false;
}

// SIGTERM and a blocking waitpid reap sshd; then the folder goes with its keys, configuration and
// log, and any removal error is ignored.
SshServer::~SshServer()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    if (!dir_.empty()) {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
}

// -tt forces a terminal, -F /dev/null ignores the user's ssh configuration, "-e none" lets every
// byte reach the shell without escape handling, and BatchMode with StrictHostKeyChecking makes ssh
// fail instead of asking anything.
std::vector<std::string> SshServer::client() const
{
    return {kSsh,
            "-tt",
            "-F",
            "/dev/null",
            "-e",
            "none",
            "-i",
            dir_ + "/client_key",
            "-o",
            "IdentitiesOnly=yes",
            "-o",
            "BatchMode=yes",
            "-o",
            "UserKnownHostsFile=" + dir_ + "/known_hosts",
            "-o",
            "StrictHostKeyChecking=yes",
            "-o",
            "LogLevel=ERROR",
            "-p",
            std::to_string(port_),
            user_ + "@127.0.0.1"};
}

// Maps every live pid to its parent from /proc, then keeps each pid whose chain of parents reaches
// pid_; pid_ itself is not included.
std::vector<pid_t> SshServer::session_processes() const
{
    std::map<pid_t, pid_t> parent;
    if (DIR* d = ::opendir("/proc")) {
        while (const dirent* e = ::readdir(d)) {
            // Entries that are not numbers, such as "self", give 0 from atoi and are skipped.
            const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
            if (pid <= 0)
                continue;
            const std::string stat = slurp("/proc/" + std::string(e->d_name) + "/stat");
            // The command name in parentheses may itself hold blanks or ')', so the last ')' is
            // taken; the state and then the parent pid follow it after ") ".
            const std::size_t close = stat.rfind(')');
            if (close == std::string::npos)
                continue;
            std::istringstream rest(stat.substr(close + 2));
            char state = 0;
            pid_t ppid = 0;
            rest >> state >> ppid;
            // Zombies are left out, so a process that has ended but is not yet reaped does not
            // count as left behind.
            if (state != 'Z')
                parent[pid] = ppid;
        }
        ::closedir(d);
    }
    std::vector<pid_t> out;
    // The walk ends at pid 1, or at a parent missing from the map, where 0 ends the loop.
    for (const auto& [pid, ppid] : parent)
        for (pid_t p = ppid; p > 1; p = parent.contains(p) ? parent[p] : 0)
            if (p == pid_) {
                out.push_back(pid);
                break;
            }
    return out;
}

}  // namespace lxtest

// The figures of the performance table beside the floors they are judged
// against, each a benchmark of its own so that one run measures them all
// under the same load; bench/compare interleaves the repetitions and prints
// medians and ratios.
//
//   trivial          start of a do-nothing C++ program (peak_kB: its own
//                    peak resident set, read from a separate traced run)
//   shell_start      the shell to its exit on empty input (peak_kB as well)
//   show_config      "show configuration" to /dev/null, the whole process
//   channel          one channel command, the whole process (values alternate,
//                    so that every run changes the configuration)
//   channel_floor    trivial start + the command's round trips + one
//                    durable save
//   batch/ext4|tmpfs 1000 settings in one shell, each with its save
//   durable_save     write, fsync, rename and directory fsync of the
//                    configuration file
//   bare_round_trip  one request and reply between two processes over a
//                    UNIX stream socket, nothing else done
//
// The device roots are made by mkroot under /tmp (ext4 here) and /dev/shm
// (tmpfs), each with its own daemon.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "dbcom.h"
#include "files.h"

extern char** environ;

namespace {

// Requests the channel command sends today besides its two connects: the
// prompt's AP name, one get of every value its gates and checks read, the
// set and the save.
constexpr int kChannelRoundTrips = 4;
constexpr int kBatchSettings = 1000;

void write_text(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::trunc) << text;
}

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "table_bench: %s\n", what.c_str());
    std::exit(1);
}

// Runs `program` with standard input from `input` and standard output on
// /dev/null on the device `root`, to its clean end.
void run(const std::string& program, const std::string& input, const std::string& root)
{
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    ::setenv("LUMBRIX_ROOT", root.c_str(), 1);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, program.c_str(), &fa, nullptr, argv, environ) != 0)
        fail("cannot start " + program);
    posix_spawn_file_actions_destroy(&fa);
    int status = 0;
    pid_t got;
    while ((got = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (got != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail(program + " < " + input + " did not end cleanly (status " + std::to_string(status) + ")");
}

// The VmHWM line of /proc/PID/status in kB, or -1.
long vm_hwm_kb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:"))
            return std::atol(line.c_str() + 6);
    return -1;
}

// The peak resident set in kB of one run as run() makes it: the program's
// own, not its starter's. What wait4 reports (ru_maxrss) is no use here:
// at exec the kernel folds the starting process's peak into the child's
// figure, so every program seemed as big as this benchmark. The child is
// traced instead, stopped just before it exits, and its VmHWM read then.
long peak_kb(const std::string& program, const std::string& input, const std::string& root)
{
    ::setenv("LUMBRIX_ROOT", root.c_str(), 1);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    const pid_t pid = ::fork();
    if (pid < 0)
        fail("cannot start " + program);
    if (pid == 0) {
        const int in = ::open(input.c_str(), O_RDONLY);
        const int out = ::open("/dev/null", O_WRONLY);
        if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
            ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            ::_exit(126);
        ::execve(program.c_str(), argv, environ);
        ::_exit(127);
    }
    long kb = -1;
    bool execed = false;
    int status = 0;
    for (;;) {
        if (::waitpid(pid, &status, 0) < 0) {
            if (errno == EINTR)
                continue;
            fail("lost " + program);
        }
        if (!WIFSTOPPED(status))
            break;
        int pass = 0;  // a signal of its own is handed on
        if (!execed && WSTOPSIG(status) == SIGTRAP) {
            // stopped in the exec: from here on only its exit is of interest
            execed = true;
            ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL);
        } else if (status >> 8 == (SIGTRAP | PTRACE_EVENT_EXIT << 8)) {
            kb = vm_hwm_kb(pid);
        } else {
            pass = WSTOPSIG(status);
        }
        ::ptrace(PTRACE_CONT, pid, nullptr, pass);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || kb < 0)
        fail(program + " < " + input + " did not end cleanly under measurement (status " +
             std::to_string(status) + ")");
    return kb;
}

class Device {
public:
    explicit Device(const char* base)
    {
        std::string tmpl = std::string(base) + "/lxtb.XXXXXX";
        if (!::mkdtemp(tmpl.data()))
            fail("bench set-up failed");
        root_ = tmpl;
        if (std::system((std::string(LX_BIN_DIR) + "/mkroot " + root_ + " >/dev/null").c_str()) != 0)
            fail("bench set-up failed");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // a bench that dies takes its daemon along
            ::setenv("LUMBRIX_ROOT", root_.c_str(), 1);
            ::execl((std::string(LX_BIN_DIR) + "/confd").c_str(), "confd", nullptr);
            std::_Exit(127);
        }
        for (int i = 0; i < 400 && !ready(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~Device()
    {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        std::system(("rm -rf " + root_ + " " + root_ + ".vendor-key.pem").c_str());  // mkroot's key lies beside the root
    }
    const std::string& root() const { return root_; }
    std::string path(const std::string& rel) const { return root_ + "/" + rel; }

private:
    bool ready() const
    {
        auto h = dbcom::dbcom_init(path("tmp/confd_get"), path("tmp/confd_set"), 1);
        std::string v, err;
        return dbcom::dbcom_get_one(h.get(), "system:basicSettings:apName", v, err) == 0;
    }
    std::string root_;
    pid_t pid_ = -1;
};

Device& ext4()
{
    static Device d("/tmp");
    return d;
}

Device& tmpfs()
{
    static Device d("/dev/shm");
    return d;
}

const std::string kCli = std::string(LX_BIN_DIR) + "/cli";

// An input file of the shell, kept beside the device.
std::string input(Device& d, const std::string& name, const std::string& text)
{
    const std::string p = d.path("tmp/" + name);
    write_text(p, text);
    return p;
}

// A request the size of a get and a reply the size of its answer, echoed by
// a child process that does nothing else.
class Echo {
public:
    Echo()
    {
        int sv[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0)
            fail("bench set-up failed");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::close(sv[0]);
            char in[kRequest], out[kReply] = {};
            for (;;) {
                if (!exact(sv[1], in, kRequest, false) || !exact(sv[1], out, kReply, true))
                    std::_Exit(0);
            }
        }
        ::close(sv[1]);
        fd_ = sv[0];
    }
    ~Echo()
    {
        ::close(fd_);
        ::waitpid(pid_, nullptr, 0);
    }
    void round_trip()
    {
        char in[kRequest] = {}, out[kReply];
        if (!exact(fd_, in, kRequest, true) || !exact(fd_, out, kReply, false))
            fail("bench set-up failed");
    }

private:
    static constexpr std::size_t kRequest = 53, kReply = 65;
    static bool exact(int fd, char* buf, std::size_t n, bool writing)
    {
        for (std::size_t done = 0; done < n;) {
            const ssize_t r = writing ? ::write(fd, buf + done, n - done) : ::read(fd, buf + done, n - done);
            if (r <= 0)
                return false;
            done += std::size_t(r);
        }
        return true;
    }
    int fd_ = -1;
    pid_t pid_ = -1;
};

Echo& echo()
{
    static Echo e;
    return e;
}

void durable_save(Device& d)
{
    static const std::string config = lx::read_file(d.path("var/config")).value_or("");
    if (!lx::write_file_atomic(d.path("var/bench-config"), config, 0600))
        fail("bench set-up failed");
}

// Every row carries the same counters; the memory only where it is measured.
void counters(benchmark::State& st, long peak_kb = 0)
{
    st.counters["peak_kB"] = double(peak_kb);
}

void BM_trivial(benchmark::State& st)
{
    for (auto _ : st)
        run(LX_TRIVIAL, "/dev/null", ext4().root());
    counters(st, peak_kb(LX_TRIVIAL, "/dev/null", ext4().root()));
}
BENCHMARK(BM_trivial)->Name("trivial")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_shell_start(benchmark::State& st)
{
    for (auto _ : st)
        run(kCli, "/dev/null", ext4().root());
    counters(st, peak_kb(kCli, "/dev/null", ext4().root()));
}
BENCHMARK(BM_shell_start)->Name("shell_start")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_show_config(benchmark::State& st)
{
    const std::string in = input(ext4(), "show.in", "show configuration\n");
    for (auto _ : st)
        run(kCli, in, ext4().root());
    counters(st);
}
BENCHMARK(BM_show_config)->Name("show_config")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_channel(benchmark::State& st)
{
    const std::string in[2] = {input(ext4(), "ch1.in", "config interface wlan 2.4GHz channel 1\n"),
                               input(ext4(), "ch6.in", "config interface wlan 2.4GHz channel 6\n")};
    int i = 0;
    for (auto _ : st)
        run(kCli, in[i++ % 2], ext4().root());
    counters(st);
}
BENCHMARK(BM_channel)->Name("channel")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_channel_floor(benchmark::State& st)
{
    for (auto _ : st) {
        run(LX_TRIVIAL, "/dev/null", ext4().root());
        for (int i = 0; i < kChannelRoundTrips; ++i)
            echo().round_trip();
        durable_save(ext4());
    }
    counters(st);
}
BENCHMARK(BM_channel_floor)->Name("channel_floor")->Unit(benchmark::kMillisecond)->UseRealTime();

// Settings that each change the configuration: the radio's tuning, its
// channel and a profile's network name, in turn.
std::string batch_text()
{
    std::string text;
    for (int i = 0; i < kBatchSettings; ++i) {
        const std::string n = std::to_string(i);
        switch (i % 4) {
        case 0:
            text += "config interface wlan 2.4GHz beacon-interval " + std::to_string(100 + i % 900) + "\n";
            break;
        case 1:
            text += "config interface wlan 2.4GHz dtim-interval " + std::to_string(1 + i % 255) + "\n";
            break;
        case 2:
            text += std::string("config interface wlan 2.4GHz channel ") + (i % 8 == 2 ? "1" : "6") + "\n";
            break;
        default:
            text += "config interface wlan 2.4GHz security-profile 1 ssid net" + n + "\n";
        }
    }
    return text;
}

void BM_batch(benchmark::State& st, Device& (*device)())
{
    const std::string in = input(device(), "batch.in", batch_text());
    for (auto _ : st)
        run(kCli, in, device().root());
    counters(st);
}
BENCHMARK_CAPTURE(BM_batch, ext4, ext4)->Name("batch/ext4")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_batch, tmpfs, tmpfs)->Name("batch/tmpfs")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_durable_save(benchmark::State& st)
{
    for (auto _ : st)
        durable_save(ext4());
    counters(st);
}
BENCHMARK(BM_durable_save)->Name("durable_save")->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_bare_round_trip(benchmark::State& st)
{
    for (auto _ : st)
        echo().round_trip();
    counters(st);
}
BENCHMARK(BM_bare_round_trip)->Name("bare_round_trip")->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

// The devices stand before the first measurement and go with their daemons
// at the end, also when a run fails.
int main(int argc, char** argv)
{
    ext4();
    tmpfs();
    echo();
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}

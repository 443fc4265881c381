// Start-up of the shell to its first read, and the cost of one parsed line:
// a leaf command (parse and dispatch only) and a line for the interpreter.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "parser.h"
#include "shell.h"

extern char** environ;

namespace {

std::string make_root()
{
    char dir[] = "/tmp/lxbench.XXXXXX";
    if (!mkdtemp(dir))
        std::abort();
    std::string cmd = std::string(LX_BIN_DIR) + "/mkroot " + dir;
    if (std::system(cmd.c_str()) != 0)
        std::abort();
    return dir;
}

// The whole life of a shell that finds end of input at its first read.
void BM_StartupToFirstRead(benchmark::State& st)
{
    const std::string root = make_root();
    setenv("LUMBRIX_ROOT", root.c_str(), 1);
    const std::string cli = std::string(LX_BIN_DIR) + "/cli";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    for (auto _ : st) {
        pid_t pid;
        char* argv[] = {const_cast<char*>(cli.c_str()), nullptr};
        if (posix_spawn(&pid, cli.c_str(), &fa, nullptr, argv, environ) != 0)
            st.SkipWithError("spawn failed");
        int status = 0;
        waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&fa);
    std::filesystem::remove_all(root);
    std::filesystem::remove(root + ".vendor-key.pem");  // mkroot's key lies beside the root
}
BENCHMARK(BM_StartupToFirstRead)->Unit(benchmark::kMillisecond);

void BM_ParseLeafLine(benchmark::State& st)
{
    shell::Parser parser(shell::ParserHooks{[](const shell::CmdElements&, std::string&) {},
                                            [](const std::string&) { return 0; }});
    parser.start();
    for (auto _ : st)
        parser.process_line("config interface wlan 2.4GHz security-profile 8 wep-pass-phrase secret phrase");
}
BENCHMARK(BM_ParseLeafLine)->Unit(benchmark::kMicrosecond);

void BM_FallBackLine(benchmark::State& st)
{
    shell::Parser parser;
    parser.start();
    for (auto _ : st)
        parser.process_line("true");
}
BENCHMARK(BM_FallBackLine)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

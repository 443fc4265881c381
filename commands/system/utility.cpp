// Starting device utilities with an argument vector; see utility.h.
#include "system/utility.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "device_root.h"
#include "fd.h"

extern char** environ;

namespace commands {

namespace {

// The secret and its line end, already in a pipe whose read end is returned:
// written before the utility starts, so a utility that never reads cannot
// raise SIGPIPE here (a password is far below the pipe's capacity).
dbcom::Fd secret_pipe(std::string_view secret)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return dbcom::Fd();
    dbcom::Fd rd(fds[0]), wr(fds[1]);
    std::string text(secret);
    text += '\n';
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(wr.get(), text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;  // interrupted before anything was written: again
        if (n <= 0)
            return dbcom::Fd();
        done += std::size_t(n);
    }
    return rd;
}

}  // namespace

int run_utility(std::string_view path, const std::vector<std::string>& args, std::optional<std::string_view> secret)
{
    std::fflush(stdout);
    std::fflush(stderr);
    const std::string file = lx::device_path(path);
    std::vector<std::string> words;
    words.emplace_back(path.substr(path.rfind('/') + 1));
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    dbcom::Fd input;
    if (secret && !(input = secret_pipe(*secret)))
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Without a secret the utility reads nothing: the terminal stays the shell's.
    if (input)
        posix_spawn_file_actions_adddup2(&actions, input.get(), 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, file.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    input = dbcom::Fd();
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

}  // namespace commands

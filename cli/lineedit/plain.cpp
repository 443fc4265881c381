// Placeholder editor: plain line reading until the terminal editor lands.
#include "lineedit.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace lineedit {

int timeout = 0;
int min = 1;

std::optional<std::string> readline(std::string_view prompt)
{
    if (::isatty(0))
        std::fwrite(prompt.data(), 1, prompt.size(), stdout);
    std::fflush(stdout);
    std::string line;
    char c;
    for (;;) {
        ssize_t n = ::read(0, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;  // retry interrupted reads
        if (n != 1)
            return std::nullopt;  // a final line without a newline is dropped
        if (c == '\n')
            return line;
        line.push_back(c);
    }
}

void add_history(std::string_view) {}

}  // namespace lineedit

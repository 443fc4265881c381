// Feeding an answer to code that reads descriptor 0 (the confirmations).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

// Runs `f` with `input` on descriptor 0.
template <typename F>
void with_stdin(const std::string& input, F f)
{
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    EXPECT_EQ(::write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    ::close(fds[1]);
    const int saved = ::dup(0);
    ::dup2(fds[0], 0);
    ::close(fds[0]);
    f();
    ::dup2(saved, 0);
    ::close(saved);
}

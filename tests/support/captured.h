// What in-process code prints: the checks that print their reasons are
// compared on the text they print and the value they return.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

namespace lxtest {

// Everything `f` writes to standard output.
inline std::string captured(const std::function<void()>& f)
{
    testing::internal::CaptureStdout();
    f();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

}  // namespace lxtest

// The normal form of a "> name" path must be the library's lexical normal
// form to the byte: the file opened and the path handed to "| command" are
// built from it, and a trailing separator decides whether a file is made.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "show/show_common.h"

namespace {

using commands::show::normal_path;

TEST(RedirectPath, NormalFormAsTheLibraryGivesIt)
{
    const char* cases[] = {
        "/", "//", "///", "//a", "//a//", "//..", "/.", "/..", "/../..", "/../x", "/a/../..", "/a/b/../../../c", "/a/./b/", "/a//b///c",
        "/a/b/..", "/a/b/../", "/a/b/../..", "/a/.", "/a/./", "/a/..", "/var/config", "/tmp/x.txt/",
        ".", "./", "..", "../", "../..", "../../x", "a", "a/", "a/.", "a/..", "a/../..", "a/../../b",
        "a/b/../..", "a/b/../../", "./a/./b/.", "../a/..", "a/../b/..", "x..", "..x/.", ".../..",
        "a/.hidden/../b", "a//../b", "menu/../../../../etc/passwd",
    };
    for (const char* c : cases)
        EXPECT_EQ(normal_path(c), std::filesystem::path(c).lexically_normal().string()) << c;
    EXPECT_EQ(normal_path("/a/b/.."), "/a/");
    EXPECT_EQ(normal_path("/../../etc/passwd"), "/etc/passwd");
    EXPECT_EQ(normal_path("a/b/../.."), ".");
    EXPECT_EQ(normal_path(""), "");
}

}  // namespace

// The device log as one process writes it entry after entry: every entry
// lands in the file the log's path names at that moment, whoever moved,
// removed or replaced the one before; past its size the log starts afresh;
// a link planted at the path is never written through.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "device_root.h"
#include "files.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The process's device root (a scratch one, made before main); each test
// starts with no log at all.
class DeviceLog : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(lx::dir_of(log_()));
        for (const char* end : {"", ".0", ".moved"})
            fs::remove(log_() + end);
    }

    static std::string log_() { return lx::device_path("/var/log/messages"); }
};

TEST_F(DeviceLog, EachEntryGoesToTheFileThePathNamesNow)
{
    lx::device_log("t", "one");
    fs::rename(log_(), log_() + ".moved");
    lx::device_log("t", "two");
    fs::remove(log_());
    lx::device_log("t", "three");
    std::ofstream(log_() + ".new") << "from outside\n";
    fs::rename(log_() + ".new", log_());
    lx::device_log("t", "four\nand more");

    EXPECT_NE(slurp(log_() + ".moved").find("]: one\n"), std::string::npos);
    EXPECT_EQ(slurp(log_() + ".moved").find("two"), std::string::npos);
    const std::string now = slurp(log_());
    EXPECT_EQ(now.rfind("from outside\n", 0), 0u) << now;
    EXPECT_NE(now.find(" lumbrix t[" + std::to_string(::getpid()) + "]: four and more\n"), std::string::npos) << now;
    EXPECT_EQ(now.find("three"), std::string::npos);
}

TEST_F(DeviceLog, PastItsSizeTheLogStartsAfreshKeepingTheLastOne)
{
    lx::device_log("t", "before");
    std::ofstream(log_(), std::ios::app) << std::string(300 * 1024, 'x') << '\n';
    lx::device_log("t", "after");
    EXPECT_NE(slurp(log_() + ".0").find("before"), std::string::npos);
    EXPECT_EQ(slurp(log_()).find("before"), std::string::npos);
    EXPECT_NE(slurp(log_()).find("after"), std::string::npos);
    EXPECT_LT(fs::file_size(log_()), 1024u);
}

TEST_F(DeviceLog, ALinkPlantedAtThePathIsNotWrittenThrough)
{
    lx::device_log("t", "first");
    const std::string victim = lx::device_path("/victim");
    std::ofstream(victim) << "precious";
    fs::remove(log_());
    fs::create_symlink(victim, log_());
    lx::device_log("t", "second");
    EXPECT_EQ(slurp(victim), "precious");
    EXPECT_TRUE(fs::is_symlink(log_()));
}

}  // namespace

// Secrets through the encryption tool, with a small fake db_enc in a
// temporary device root: the tool's contract (one word, the exchange file),
// an owner-only file that never outlives the call, no shell between the text
// and the tool, a planted link refused, and one caller at a time.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

#include "dbcom.h"
#include "loopback.h"

namespace {

namespace fs = std::filesystem;
using namespace dbcom;

const std::string kRoot = storetest::use_temp_device_root();

// rot13 both ways; logs its argument count, word and the file's mode; "FAIL"
// exits 1 leaving the clear text; a busy marker catches overlapping calls.
const char* kTool = R"sh(#!/bin/sh
f="$LUMBRIX_ROOT/tmp/enc_dec.txt"
[ -e "$LUMBRIX_ROOT/busy" ] && echo overlap >> "$LUMBRIX_ROOT/tool.log"
touch "$LUMBRIX_ROOT/busy"
echo "$# $1 $(stat -c %a "$f")" >> "$LUMBRIX_ROOT/tool.log"
if [ "$1" = decrypt-each ]; then
  # NULs kept; the last text's result left out when asked to
  tr 'a-zA-Z' 'n-za-mN-ZA-M' < "$f" > "$f.out"
  [ -e "$LUMBRIX_ROOT/short" ] && head -c -4 "$f.out" > "$f.cut" && mv "$f.cut" "$f.out"
  cat "$f.out" > "$f"; rm -f "$f.out" "$LUMBRIX_ROOT/busy"; exit 0
fi
in=$(tr -d '\000' < "$f")
if [ "$in" = FAIL ]; then rm -f "$LUMBRIX_ROOT/busy"; exit 1; fi
sleep 0.02
printf '%s' "$in" | tr 'a-zA-Z' 'n-za-mN-ZA-M' > "$f"
rm -f "$LUMBRIX_ROOT/busy"
)sh";

std::string slurp(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class Crypt : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(kRoot + "/usr/local/bin");
        std::ofstream(tool_) << kTool;
        fs::permissions(tool_, fs::perms::owner_all);
        fs::remove(log_);
    }

    std::string tool_ = kRoot + "/usr/local/bin/db_enc";
    std::string log_ = kRoot + "/tool.log";
    std::string exchange_ = kRoot + "/tmp/enc_dec.txt";
};

TEST_F(Crypt, RoundTripThroughTheToolWithNoShellBetween)
{
    const std::string secret = "Pass word;touch " + kRoot + "/pwned $(id)";
    std::string enc = db_encrypt(secret);
    EXPECT_EQ(enc.substr(0, 16), "Cnff jbeq;gbhpu ");
    EXPECT_EQ(db_decrypt(enc), secret);
    EXPECT_EQ(slurp(log_), "1 encrypt 600\n1 decrypt 600\n");
    EXPECT_FALSE(fs::exists(exchange_));
    EXPECT_FALSE(fs::exists(kRoot + "/pwned"));
}

// Several texts in one run: results in order, an empty text for one the
// tool gave nothing for, and no run at all for no texts.
TEST_F(Crypt, EachTextOpenedInOneRun)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(db_decrypt_each({"Uryyb", "", "Jbeyq"}), (V{"Hello", "", "World"}));
    EXPECT_EQ(slurp(log_), "1 decrypt-each 600\n");
    EXPECT_FALSE(fs::exists(exchange_));
    EXPECT_EQ(db_decrypt_each({}), V{});
    EXPECT_EQ(slurp(log_), "1 decrypt-each 600\n");

    std::ofstream(kRoot + "/short") << "";
    EXPECT_EQ(db_decrypt_each({"Nop", "Qrs"}), (V{"Abc", ""}));
    fs::remove(kRoot + "/short");
}

// A run started ahead holds the exchange until its result is taken, and
// not a moment longer: a caller may run the tool again while the started
// run's owner still lives.
TEST_F(Crypt, ARunStartedAheadLetsGoOnceItsResultIsTaken)
{
    using V = std::vector<std::string>;
    DecryptEach ahead({"Uryyb", "Jbeyq"});
    std::string other;
    std::thread waiting([&] { other = db_decrypt("Jnvgf"); });
    EXPECT_EQ(ahead.opened(), (V{"Hello", "World"}));
    waiting.join();
    EXPECT_EQ(other, "Waits");
    EXPECT_EQ(db_decrypt("Ntnva"), "Again");  // same thread, the run's owner alive
    EXPECT_EQ(slurp(log_), "1 decrypt-each 600\n1 decrypt 600\n1 decrypt 600\n");
    EXPECT_FALSE(fs::exists(exchange_));
}

TEST_F(Crypt, FailuresGiveNothingAndLeaveNoFile)
{
    // A failing tool leaves the clear text behind: never taken for output.
    EXPECT_EQ(db_encrypt("FAIL"), "");
    EXPECT_FALSE(fs::exists(exchange_));

    // A link planted at the exchange path is not followed.
    std::string victim = kRoot + "/victim";
    std::ofstream(victim) << "precious";
    fs::create_symlink(victim, exchange_);
    testing::internal::CaptureStderr();
    EXPECT_EQ(db_encrypt("secret"), "");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("error in opening file:write_msg"),
              std::string::npos);
    EXPECT_EQ(slurp(victim), "precious");
    EXPECT_TRUE(fs::is_symlink(exchange_));
    fs::remove(exchange_);

    fs::remove(tool_);
    EXPECT_EQ(db_encrypt("secret"), "");
    EXPECT_FALSE(fs::exists(exchange_));
}

TEST_F(Crypt, CallersTakeTurns)
{
    std::vector<std::thread> threads;
    std::string out[4];
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] { out[i] = db_encrypt("abc" + std::to_string(i)); });
    for (auto& t : threads)
        t.join();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(out[i], "nop" + std::to_string(i));
    EXPECT_EQ(slurp(log_).find("overlap"), std::string::npos);
}

}  // namespace

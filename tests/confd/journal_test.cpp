// The configuration journal read back: whole records count, a record cut or
// spoilt at its end does not, nor does a journal that var/config no longer
// continues.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "files.h"
#include "journal.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kBase = "a 1\nb 2\nd\\ x 4\n";

struct Dir {
    std::string path;
    Dir()
    {
        std::string t = "/tmp/lxj.XXXXXX";
        path = ::mkdtemp(t.data());
    }
    ~Dir() { fs::remove_all(path); }
    std::string config() const { return path + "/config"; }
};


// var/config and a journal over it holding the first two records.
struct Fixture {
    Dir dir;
    lx::JournalWriter w;
    Fixture()
    {
        EXPECT_TRUE(lx::write_file_atomic(dir.config(), kBase, 0600));
        EXPECT_TRUE(w.start(lx::journal_path(dir.config()), kBase, *lx::file_identity(dir.config()), 4096));
        EXPECT_TRUE(w.append(lx::journal_record("\na 5\n") + lx::journal_record("7 1700000000 1 admin \nc 3\n")));
    }
    std::string journal() const { return lx::read_file(lx::journal_path(dir.config())).value_or(""); }
    void put_journal(const std::string& bytes) const
    {
        std::ofstream(lx::journal_path(dir.config()), std::ios::binary | std::ios::trunc) << bytes;
    }
};

// The last record, removing b and setting a name with an escaped blank and
// a value with an escaped newline.
const std::string kLast = lx::journal_record("\nb\nd\\ x multi\\\nline\na 9\n");
constexpr const char* kTwo = "a 5\nb 2\nc 3\nd\\ x 4\n";
constexpr const char* kThree = "a 9\nc 3\nd\\ x multi\\\nline\n";

TEST(Journal, WholeRecordsApplyInOrderOverTheBase)
{
    Fixture f;
    EXPECT_EQ(lx::read_saved_config(f.dir.config()), kTwo);
    ASSERT_TRUE(f.w.append(kLast));
    EXPECT_EQ(lx::read_saved_config(f.dir.config()), kThree);

    const auto j = lx::parse_journal(f.journal());
    ASSERT_TRUE(j);
    ASSERT_EQ(j->records.size(), 3u);
    EXPECT_EQ(lx::split_record(j->records[1]).history, "7 1700000000 1 admin ");
    EXPECT_EQ(lx::split_record(j->records[1]).settings, "c 3\n");
    EXPECT_EQ(j->base_text, kBase);
    struct stat st {};
    ASSERT_EQ(::stat(lx::journal_path(f.dir.config()).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// kill -9 during an append leaves any prefix of the record, or its bytes
// with some not yet on disk: the saves before it are all that count.
TEST(Journal, ARecordCutOrSpoiltAtTheTailIsIgnored)
{
    Fixture f;
    const std::string before = f.journal();
    const std::size_t end = lx::parse_journal(before)->end;
    for (std::size_t cut = 0; cut < kLast.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        std::string torn = before;
        torn.replace(end, cut, kLast.substr(0, cut));
        f.put_journal(torn);
        EXPECT_EQ(lx::read_saved_config(f.dir.config()), kTwo);
    }
    for (std::size_t i = 0; i < kLast.size(); i += 5) {
        SCOPED_TRACE("byte " + std::to_string(i) + " lost");
        std::string spoilt = before;
        spoilt.replace(end, kLast.size(), kLast);
        spoilt[end + i] = char(spoilt[end + i] ^ 0x20);
        f.put_journal(spoilt);
        EXPECT_EQ(lx::read_saved_config(f.dir.config()), kTwo);
    }
    // A journal cut short of its room, as by a full disk.
    f.put_journal(before.substr(0, end + 7));
    EXPECT_EQ(lx::read_saved_config(f.dir.config()), kTwo);
}

TEST(Journal, AddsNothingToAVarConfigItDoesNotContinue)
{
    struct Case {
        const char* what;
        void (*change)(const std::string& config);
    } cases[] = {
        {"replaced by the same text", [](const std::string& c) { lx::write_file_atomic(c, kBase, 0600); }},
        {"rewritten in place", [](const std::string& c) { std::ofstream(c, std::ios::trunc) << "a 1\nb 3\nd\\ x 4\n"; }},
        // As a factory reset copying the file it started from: the times
        // tell (past the clock's coarse step).
        {"rewritten in place with the same text",
         [](const std::string& c) {
             std::this_thread::sleep_for(std::chrono::milliseconds(20));
             std::ofstream(c, std::ios::trunc) << kBase;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        c.change(f.dir.config());
        EXPECT_EQ(lx::read_saved_config(f.dir.config()), lx::read_file(f.dir.config()));
    }
    Fixture f;
    f.put_journal("not a journal");
    EXPECT_EQ(lx::read_saved_config(f.dir.config()), kBase);
    fs::remove(f.dir.config());
    EXPECT_EQ(lx::read_saved_config(f.dir.config()), std::nullopt);
}

TEST(Journal, AnAppendPastTheRoomIsRefusedAndLeavesTheJournalWhole)
{
    Fixture f;
    EXPECT_FALSE(f.w.append(lx::journal_record(std::string(5000, 'x'))));
    EXPECT_FALSE(f.w.open());
    EXPECT_EQ(lx::read_saved_config(f.dir.config()), kTwo);
}

}  // namespace

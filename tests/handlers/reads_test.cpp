// Values read ahead: a ReadAhead answers the reads of its keys from one get,
// exactly as gets of each key would, and never answers with a value that may
// have changed since (after a write or a question to the operator). A
// scripted store counts the gets and changes its values between reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>
#include <string>

#include "codec.h"
#include "config/conventions.h"
#include "dbcom.h"
#include "loopback.h"
#include "shell.h"
#include "stdin_feed.h"

namespace {

const std::string kRoot = storetest::use_temp_device_root();

constexpr std::uint8_t kGet = 1, kSet = 3;

storetest::Script reply(std::string payload, std::uint16_t flags = 0)
{
    return {{storetest::Reply{0, flags, 0, std::move(payload)}}, false};
}

// A store like the daemon: a get sends a line for each name that holds a
// value; a set takes "name value" lines. Gets of several names can be made
// to fail, as a get that could not be sent does.
class Store {
public:
    std::map<std::string, std::string> values;
    bool refuse_multi_get = false;
    int gets = 0;

    Store()
        : srv_(1, [this](const dbcom::Request& r) { return answer(r); }),
          h_(dbcom::dbcom_init(srv_.get_name(), srv_.set_name(), 1)), saved_(shell::state)
    {
        shell::state = h_.get();
    }
    ~Store() { shell::state = saved_; }

private:
    storetest::Script answer(const dbcom::Request& r)
    {
        std::string_view text = r.text();
        if (r.operation == kGet) {
            ++gets;
            if (refuse_multi_get && std::count(text.begin(), text.end(), '\n') > 1)
                return reply("21", 0x0001);
            std::string out;  // the names hold nothing to escape
            for (std::string_view rest = text; !rest.empty();) {
                const std::size_t eol = rest.find('\n');
                const std::string name(rest.substr(0, eol));
                if (auto it = values.find(name); it != values.end() && !it->second.empty())
                    out += name + " " + dbcom::escape_value(it->second) + "\n";
                rest.remove_prefix(eol == std::string_view::npos ? rest.size() : eol + 1);
            }
            return reply(out);
        }
        if (r.operation == kSet)
            for (dbcom::Setting& s : lines(text))
                values[s.name] = s.value;
        return reply("");
    }
    // The "name value" lines of a set.
    static std::vector<dbcom::Setting> lines(std::string_view text)
    {
        std::vector<dbcom::Setting> out;
        while (!text.empty()) {
            dbcom::NameValue nv = dbcom::parse_namevalue(text);
            out.push_back({nv.name.value_or(""), dbcom::unescape_namevalue_to_value(text).value_or("")});
            if (!nv.rest)
                break;
            text.remove_prefix(*nv.rest);
        }
        return out;
    }

    storetest::LoopbackServer srv_;
    dbcom::HandlePtr h_;
    dbcom::Handle* saved_;
};

using commands::ReadAhead;
using commands::read_one;
using commands::read_token;

TEST(ReadAhead, AnswersAsAGetOfEachKeyDoes)
{
    Store store;
    store.values = {{"a:plain", "1"}, {"a:spaced", "two words: and\\ more"}, {"a:empty", ""}};
    const std::vector<std::string> keys = {"a:plain", "a:spaced", "a:empty", "a:absent"};
    std::map<std::string, std::pair<std::optional<std::string>, std::optional<std::string>>> alone;
    for (const std::string& k : keys)
        alone[k] = {read_one(k), read_token(k)};
    store.gets = 0;
    const ReadAhead ahead(keys);
    for (const std::string& k : keys) {
        SCOPED_TRACE(k);
        EXPECT_EQ(read_one(k), alone[k].first);
        EXPECT_EQ(read_token(k), alone[k].second);
    }
    EXPECT_EQ(store.gets, 1) << "every key from the one get";
    EXPECT_EQ(read_one("a:other"), "");
    EXPECT_EQ(store.gets, 2) << "a key it was not given is asked for";
}

TEST(ReadAhead, NeverAnswersWithAValueThatMayHaveChanged)
{
    struct Case {
        const char* why;
        void (*between)(Store&);
    } cases[] = {
        {"a set of another key", [](Store&) { commands::store_set("a:other", "x"); }},
        {"a multi-line set", [](Store&) { commands::store_set_buffer("a:key 3\n"); }},
        {"a save", [](Store& s) {
             s.values["a:key"] = "3";
             commands::store_save();
         }},
        {"the operator's answer", [](Store& s) {
             s.values["a:key"] = "3";  // another session, while the question waited
             with_stdin("no\n", [] { commands::get_yes_or_no(); });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Store store;
        store.values = {{"a:key", "1"}};
        const ReadAhead ahead({"a:key"});
        EXPECT_EQ(read_one("a:key"), "1");
        testing::internal::CaptureStdout();
        c.between(store);
        testing::internal::GetCapturedStdout();
        if (store.values["a:key"] == "1")
            store.values["a:key"] = "2";  // changed behind the shell's back
        EXPECT_EQ(read_one("a:key"), store.values["a:key"]);
    }
}

TEST(ReadAhead, AFailedGetLeavesEachReadToAsk)
{
    Store store;
    store.values = {{"a:one", "1"}, {"a:two", "2"}};
    store.refuse_multi_get = true;
    const ReadAhead ahead({"a:one", "a:two"});
    testing::internal::CaptureStdout();
    EXPECT_EQ(read_one("a:one"), "1");
    EXPECT_EQ(read_token("a:two"), "2");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the failed get is not reported";
    EXPECT_EQ(store.gets, 3);
}

TEST(ReadAhead, AnInnerOneLeavesTheOuterOnesValues)
{
    Store store;
    store.values = {{"a:outer", "1"}, {"a:inner", "2"}};
    const ReadAhead outer({"a:outer"});
    {
        const ReadAhead inner({"a:inner"});
        EXPECT_EQ(read_one("a:inner"), "2");
        EXPECT_EQ(read_one("a:outer"), "1");
    }
    EXPECT_EQ(read_one("a:outer"), "1");
    EXPECT_EQ(store.gets, 2) << "the outer get, then the inner key asked alone";
}

}  // namespace

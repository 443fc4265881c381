// Client transactions and operations against a loopback server built on the
// library's own server routines: connection reuse and retry, the two
// channels, request texts on the wire, reply filtering, diagnostic flags,
// time-outs, fragmentation both ways and the other transports.
#include <sys/socket.h>
#include <sys/un.h>

#include <gtest/gtest.h>

#include "dbcom.h"
#include "loopback.h"

namespace {

using namespace dbcom;
using storetest::LoopbackServer;
using storetest::Reply;
using storetest::Script;

// A temporary device root, set up once as a namespace-scope initializer before any test runs.
const std::string kRoot = storetest::use_temp_device_root();

// A script of one final fragment, with operation and transaction 0, that leaves the connection
// open.
Script reply(std::string text, std::uint16_t flags = 0)
{
    return Script{{Reply{0, flags, 0, std::move(text)}}, false};
}

// A handler that ignores the request and answers with the same text and flags every time; both are
// captured by copy.
LoopbackServer::Handler fixed(std::string text, std::uint16_t flags = 0)
{
    return [=](const Request&) { return reply(text, flags); };
}

// Protocol 1 is the transport every test uses except OtherTransports, which passes its own.
HandlePtr open(const LoopbackServer& s, std::chrono::milliseconds wait = kReplyWait,
               int protocol = 1)
{
    HandlePtr h = dbcom_init(s.get_name(), s.set_name(), protocol, wait);
    EXPECT_TRUE(h);
    return h;
}

// The connection is made on the first call and kept: three gets lead to one accept on the get
// socket and none on the set socket.
TEST(Client, FirstUseConnectsAndLaterCallsReuse)
{
    LoopbackServer srv(1, fixed("system:basicSettings:apName Lumbrix\n"));
    HandlePtr h = open(srv);
    std::string value, err;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(dbcom_get_one(h.get(), "system:basicSettings:apName", value, err), 0);
        EXPECT_EQ(value, "Lumbrix");
        EXPECT_EQ(err, "");
    }
    EXPECT_EQ(srv.accepted_get(), 1);
    EXPECT_EQ(srv.accepted_set(), 0);
}

// Get and iterate go to the get socket, set and save to the set socket, and each socket is
// accepted once for all four calls.
TEST(Client, GetAndSetGoOverTheirOwnSockets)
{
    LoopbackServer srv(1, fixed(""));
    HandlePtr h = open(srv);
    std::string result, err;
    EXPECT_EQ(dbcom_get_buffer(h.get(), "a", result, err), 0);
    EXPECT_EQ(dbcom_set_one(h.get(), "a", "1", result, err), 0);
    EXPECT_EQ(dbcom_save(h.get(), result, err), 0);
    EXPECT_EQ(dbcom_iterate_buffer(h.get(), "a", 4, result, err), 0);
    auto seen = srv.seen();
    ASSERT_EQ(seen.size(), 4u);
    const bool on_set[] = {false, true, true, false};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(seen[i].on_set, on_set[i]) << i;
    EXPECT_EQ(srv.accepted_get(), 1);
    EXPECT_EQ(srv.accepted_set(), 1);
}

// What each operation puts on the wire.
TEST(Client, RequestTextsOnTheWire)
{
    // Each case runs one call and checks the newest request the server saw; with default settings
    // the transaction is 0 and there is no origin section.
    LoopbackServer srv(1, fixed(""));
    HandlePtr h = open(srv);
    using Call = std::function<int(std::string&, std::string&)>;
    struct Case {
        const char* why;
        Call call;
        std::uint8_t op;
        std::uint16_t flags;
        std::string payload;
    };
    Handle* hp = h.get();
    // Literals with a NUL need an explicit length. For example "system:basicSettings:apName" has
    // 27 characters, and with "\n" and "\0" it makes 29. The flags field carries the number given
    // to iterate, 4 or 7 here.
    const Case cases[] = {
        {"get gains a newline and a NUL",
         [&](auto& r, auto& e) { return dbcom_get_buffer(hp, "system:basicSettings:apName", r, e); },
         kOpGet, 0, std::string("system:basicSettings:apName\n\0", 29)},
        {"a get already ending in a newline goes as it is",
         [&](auto& r, auto& e) { return dbcom_get_buffer(hp, "a\nb\n", r, e); }, kOpGet, 0,
         "a\nb\n"},
        {"get-next", [&](auto& r, auto& e) { return dbcom_getnext_buffer(hp, "a", r, e); },
         kOpGetNext, 0, std::string("a\n\0", 3)},
        {"set one escapes the value and adds no NUL",
         [&](auto& r, auto& e) { return dbcom_set_one(hp, "system:basicSettings:apName", "my ap", r, e); },
         kOpSet, 0, "system:basicSettings:apName my\\ ap\n"},
        {"set one escapes the name's blank only",
         [&](auto& r, auto& e) { return dbcom_set_one(hp, "a b:c", "x:y\\", r, e); }, kOpSet, 0,
         "a\\ b:c x\\:y\\\\\n"},
        {"set buffer", [&](auto& r, auto& e) { return dbcom_set_buffer(hp, "a 1\nb 2", r, e); },
         kOpSet, 0, std::string("a 1\nb 2\n\0", 9)},
        {"iterate subtree ending in a newline is unchanged",
         [&](auto& r, auto& e) { return dbcom_iterate_buffer(hp, "system:wlan:*\n", 4, r, e); },
         kOpIterate, 4, "system:wlan:*\n"},
        {"iterate subtree gains one newline",
         [&](auto& r, auto& e) { return dbcom_iterate_buffer(hp, "system:wlan:*", 4, r, e); },
         kOpIterate, 4, "system:wlan:*\n"},
        {"iterate of a plain name always gains a newline",
         [&](auto& r, auto& e) { return dbcom_iterate_buffer(hp, "system:wlan\n", 7, r, e); },
         kOpIterate, 7, "system:wlan\n\n"},
        {"save carries nothing", [&](auto& r, auto& e) { return dbcom_save(hp, r, e); }, kOpSave,
         0, ""},
    };
    // The count check proves each call sent exactly one request.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.why);
        std::string r, e;
        EXPECT_EQ(c.call(r, e), 0);
        auto seen = srv.seen();
        ASSERT_EQ(seen.size(), i + 1);
        const Request& req = seen.back().request;
        EXPECT_EQ(req.operation, c.op);
        EXPECT_EQ(req.flags, c.flags);
        EXPECT_EQ(req.payload, c.payload);
        EXPECT_EQ(req.transaction, 0u);
        EXPECT_FALSE(req.origin);
    }
}

// A wildcard makes get_one fail with rc 1, an empty value and the message. getnext_one gives the
// same text naming dbcom_get_one. set_one also fails but leaves err empty.
TEST(Client, WildcardsAndNullHandlesSendNothing)
{
    LoopbackServer srv(1, fixed("x 1\n"));
    HandlePtr h = open(srv);
    std::string value = "old", err = "old";
    EXPECT_EQ(dbcom_get_one(h.get(), "system:*", value, err), 1);
    EXPECT_EQ(err, "dbcom_get_one: wildcards are not permitted.\n");
    EXPECT_EQ(value, "");
    EXPECT_EQ(dbcom_getnext_one(h.get(), "a*", value, err), 1);
    EXPECT_EQ(err, "dbcom_get_one: wildcards are not permitted.\n");
    std::string result;
    EXPECT_EQ(dbcom_set_one(h.get(), "a*", "1", result, err), 1);
    EXPECT_EQ(err, "");

    // A null handle fails with rc 1 and leaves result and error untouched, so "keep" + "keep"
    // stays "keepkeep".
    std::string r = "keep", e = "keep";
    EXPECT_EQ(dbcom_get_buffer(nullptr, "a", r, e), 1);
    EXPECT_EQ(dbcom_save(nullptr, r, e), 1);
    EXPECT_EQ(r + e, "keepkeep");
    EXPECT_TRUE(srv.seen().empty());
}

// By default a user section of type 1 goes with each request.
TEST(Client, UserAndAddressSections)
{
    LoopbackServer srv(1, fixed(""));
    HandlePtr h = open(srv);
    std::string r, e;
    dbcom_get_buffer(h.get(), "a", r, e);
    ASSERT_TRUE(srv.seen().back().request.user);  // the login name by default
    EXPECT_EQ(srv.seen().back().request.user->type, 1);

    struct Case {
        std::string text;
        int want;
    };
    // Names of up to 100 characters are accepted, including '_' and ':'; 101 characters or a blank
    // is refused; an empty name is accepted.
    for (const Case& c : std::initializer_list<Case>{{"admin_1:x", 0},
                                                     {std::string(100, 'a'), 0},
                                                     {std::string(101, 'a'), 1},
                                                     {"bad name", 1},
                                                     {"", 0}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(dbcom_set_user(h.get(), c.text), c.want);
    }
    EXPECT_EQ(dbcom_set_user(h.get(), "op"), 0);
    // An address with an octet over 255 is refused.
    EXPECT_EQ(dbcom_set_address(h.get(), "10.1.2.300"), 1);
    EXPECT_EQ(dbcom_set_address(h.get(), "10.1.2.3"), 0);
    dbcom_get_buffer(h.get(), "a", r, e);
    Request req = srv.seen().back().request;
    EXPECT_EQ(req.user->data, "op");
    EXPECT_EQ(req.origin, "10.1.2.3");
    // A refused name still removes the one set before, so the next request carries no user
    // section.
    EXPECT_EQ(dbcom_set_user(h.get(), "no way"), 1);  // the old name goes anyway
    dbcom_get_buffer(h.get(), "a", r, e);
    EXPECT_FALSE(srv.seen().back().request.user);
}

// The server closes after every reply. The client's write on the dead kept connection is retried
// on a new one, giving two accepts. Only two requests reach the server.
TEST(Client, ConnectionClosedByTheDaemonIsRetriedOnce)
{
    LoopbackServer srv(1, [](const Request&) {
        Script s = reply("k v\n");
        s.close_after = true;
        return s;
    });
    HandlePtr h = open(srv);
    std::string value, err;
    ASSERT_EQ(dbcom_get_one(h.get(), "k", value, err), 0);
    srv.wait_closed(1);  // the kept connection is gone before the next write
    EXPECT_EQ(dbcom_get_one(h.get(), "k", value, err), 0);
    EXPECT_EQ(err, "");
    EXPECT_EQ(value, "v");
    EXPECT_EQ(srv.accepted_get(), 2);
    EXPECT_EQ(srv.seen().size(), 2u);
}

// Once the server is destroyed its socket file is gone, so the single retry fails with ENOENT. The
// message has two blanks after the colon.
TEST(Client, RetryThatFindsNoDaemonFails)
{
    std::string path;
    HandlePtr h;
    {
        LoopbackServer srv(1, [](const Request&) {
            Script s = reply("k v\n");
            s.close_after = true;
            return s;
        });
        h = open(srv);
        path = srv.get_name();
        std::string v, e;
        ASSERT_EQ(dbcom_get_one(h.get(), "k", v, e), 0);
        srv.wait_closed(1);
    }
    std::string v, e;
    EXPECT_EQ(dbcom_get_one(h.get(), "k", v, e), 1);
    EXPECT_EQ(e, "Couldn't connect to " + path + ":  No such file or directory\n");
}

// The first two fragments carry another operation or transaction and are passed over; only the
// third is taken as the answer.
TEST(Client, RepliesToOtherOperationsOrTransactionsAreSkipped)
{
    LoopbackServer srv(1, [](const Request& r) {
        return Script{{Reply{std::uint8_t(r.operation + 1), 0, 0, "wrong op\n"},
                       Reply{0, 0, 7, "wrong transaction\n"},
                       Reply{0, 0, 0, "k right\n"}},
                      false};
    });
    HandlePtr h = open(srv);
    std::string value, err;
    EXPECT_EQ(dbcom_get_one(h.get(), "k", value, err), 0);
    EXPECT_EQ(value, "right");
    EXPECT_EQ(err, "");
}

// The reply flags decide where the text goes: 0 puts it in result; 1 puts it in err with rc 1; 2
// and 4 put it in err with rc 0; 3 acts as 1.
TEST(Client, DiagnosticFlags)
{
    struct Case {
        std::uint16_t flags;
        int rc;
        std::string result, err;
    };
    const Case cases[] = {
        {0x0000, 0, "text", ""},
        {0x0001, 1, "", "text"},
        {0x0002, 0, "", "text"},
        {0x0004, 0, "", "text"},
        {0x0003, 1, "", "text"},
    };
    LoopbackServer srv(1);
    HandlePtr h = open(srv);
    int connections = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        srv.set_handler(fixed("text", c.flags));
        std::string result, err;
        EXPECT_EQ(dbcom_get_buffer(h.get(), "a", result, err), c.rc);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(err, c.err);
        EXPECT_EQ(srv.accepted_get(), connections);
        // A failed exchange closes the channel, so the next call makes a new connection: after the
        // 0x0001 case the expected count goes from 1 to 2.
        connections += c.rc;  // a failed exchange closes the channel
    }
}

// The first fragment is marked failed and has a second fragment after it. rc is 1, err holds only
// "5", and the result given in is cleared.
TEST(Client, FailureMarkStillGathersEveryFragment)
{
    LoopbackServer srv(1, [](const Request&) {
        return Script{{Reply{0, kFlagFailed, 0, "5", true}, Reply{0, 0, 0, "tail"}}, false};
    });
    HandlePtr h = open(srv);
    std::string result = "x", err;
    EXPECT_EQ(dbcom_set_buffer(h.get(), "a 1\n", result, err), 1);
    EXPECT_EQ(err, "5");
    EXPECT_EQ(result, "");
}

// save appends to err instead of replacing it, and leaves result as it was.
TEST(Client, SaveAppendsToWhatItIsGiven)
{
    LoopbackServer srv(1, fixed("warn\n", 0x0002));
    HandlePtr h = open(srv);
    std::string result = "r:", err = "e:";
    EXPECT_EQ(dbcom_save(h.get(), result, err), 0);
    EXPECT_EQ(err, "e:warn\n");
    EXPECT_EQ(result, "r:");
}

TEST(Client, NoDaemonGivesTheConnectText)
{
    char tmpl[] = "/tmp/lxn.XXXXXX";
    ASSERT_TRUE(::mkdtemp(tmpl));
    std::string dir = tmpl;
    // A socket file nobody listens on: refused rather than missing.
    std::string stale = dir + "/confd_set";
    {
        // The Fd closes at the end of the block, but the socket file stays, so a connect is
        // refused instead of failing for a missing file.
        Fd s = bind_unix_domain(stale);
        ASSERT_TRUE(s);
    }
    HandlePtr h = dbcom_init(dir + "/confd_get", stale, 1);
    std::string value, result, err;
    EXPECT_EQ(dbcom_get_one(h.get(), "a", value, err), 1);
    EXPECT_EQ(err, "Couldn't connect to " + dir + "/confd_get:  No such file or directory\n");
    EXPECT_EQ(dbcom_set_one(h.get(), "a", "1", result, err), 1);
    EXPECT_EQ(err, "Couldn't connect to " + stale + ":  Connection refused\n");
    ::unlink(stale.c_str());
    ::rmdir(tmpl);
}

// An empty Script means the server never answers "late\n", so the call must wait out the 150 ms
// given to open.
TEST(Client, ReplyWaitTimesOut)
{
    LoopbackServer srv(1, [](const Request& r) {
        return r.text() == "late\n" ? Script{} : reply("k v\n");
    });
    HandlePtr h = open(srv, std::chrono::milliseconds(150));
    std::string result, err;
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(dbcom_get_buffer(h.get(), "late", result, err), 1);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(150));
    EXPECT_EQ(err, "Timeout waiting for response from database server.\n");
    // The channel was dropped, so a late answer cannot be taken for the next.
    EXPECT_EQ(dbcom_get_buffer(h.get(), "k", result, err), 0);
    EXPECT_EQ(result, "k v\n");
    // The second accept proves the timed-out channel was replaced.
    EXPECT_EQ(srv.accepted_get(), 2);
}

// The only fragment says more follows, then the server closes, so the call fails and result stays
// empty.
TEST(Client, DaemonClosingMidReply)
{
    LoopbackServer srv(1, [](const Request&) {
        return Script{{Reply{0, 0, 0, "k part", true}}, true};
    });
    HandlePtr h = open(srv);
    std::string result, err;
    EXPECT_EQ(dbcom_get_buffer(h.get(), "k", result, err), 1);
    EXPECT_EQ(err, "dbcom_do_transaction: connection closed during operation\n");
    EXPECT_EQ(result, "");
}

TEST(Client, LargeRequestsAndRepliesCrossFragments)
{
    // Settings are added until the text holds at least 200000 bytes, far beyond one small
    // exchange.
    std::string big;
    for (int i = 0; big.size() < 200000; ++i)
        big += "system:key" + std::to_string(i) + " value\\ " + std::to_string(i) + "\n";
    LoopbackServer srv(1, [&](const Request& r) {
        return r.operation == kOpGet ? reply(big) : reply("");
    });
    HandlePtr h = open(srv);
    std::string result, err;
    EXPECT_EQ(dbcom_get_buffer(h.get(), "all", result, err), 0);
    EXPECT_EQ(result, big);
    EXPECT_EQ(dbcom_set_buffer(h.get(), big, result, err), 0);
    EXPECT_EQ(srv.seen().back().request.payload, big);

    std::vector<Setting> list;
    EXPECT_EQ(dbcom_iterate(h.get(), "all", 4, list, err), 0);
    EXPECT_TRUE(list.empty());  // the fixed reply answers gets only
}

// The iterate reply has escaped blanks and an empty value. The get reply is out of order, names
// one setting not asked for and leaves out one that was.
TEST(Client, StructuredCalls)
{
    LoopbackServer srv(1, [](const Request& r) {
        if (r.operation == kOpIterate)
            return reply("s:a 1\ns:b\\ c two\\ words\ns:e \n");
        if (r.operation == kOpGet)  // out of order, one unknown, one missing
            return reply("s:y 2\ns:zz 9\ns:x 1\\:0\n");
        return reply("");
    });
    HandlePtr h = open(srv);
    std::string result, err;

    std::vector<Setting> list;
    ASSERT_EQ(dbcom_iterate(h.get(), "s", 4, list, err), 0);
    EXPECT_EQ(srv.seen().back().request.payload, "s\n");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1].name, "s:b c");
    EXPECT_EQ(list[1].value, "two words");
    EXPECT_EQ(list[2].value, "");

    int calls = 0;
    // The callback counts named settings: one call for each of the three.
    dbcom_iterate_apply(h.get(), "s", 4, [&](Setting&& s) { calls += !s.name.empty(); }, err);
    EXPECT_EQ(calls, 3);

    std::vector<Setting> want = {{"s:x", ""}, {"s:y", ""}, {"s:w", "keep"}};
    // Values are matched by name. The escaped "1\:0" becomes "1:0", s:zz is ignored, and s:w keeps
    // its old value. The request has no trailing NUL.
    EXPECT_EQ(dbcom_get_list(h.get(), want, err), 0);
    EXPECT_EQ(srv.seen().back().request.payload, "s:x\ns:y\ns:w\n");
    EXPECT_EQ(want[0].value, "1:0");
    EXPECT_EQ(want[1].value, "2");
    EXPECT_EQ(want[2].value, "keep");
    std::vector<Setting> none;
    // An empty list fails with rc 1.
    EXPECT_EQ(dbcom_get_list(h.get(), none, err), 1);

    // Blanks are escaped in the name and the value; an empty value still gets its separating
    // blank, as "c ".
    EXPECT_EQ(dbcom_set_list(h.get(), {{"a b", "1 2"}, {"c", ""}}, result, err), 0);
    EXPECT_EQ(srv.seen().back().request.payload, "a\\ b 1\\ 2\nc \n");

    // The one-shot call sends the buffer with the same "\n\0" ending as set_buffer.
    EXPECT_EQ(dbcom_set_buffer_once(srv.get_name(), srv.set_name(), "q 1"), 0);
    EXPECT_EQ(srv.seen().back().request.payload, std::string("q 1\n\0", 5));
}

// After disconnect the handle reconnects on its next call; shutdown also resets the HandlePtr.
TEST(Client, DisconnectKeepsTheHandleUsable)
{
    LoopbackServer srv(1, fixed("k v\n"));
    HandlePtr h = open(srv);
    std::string value, err;
    EXPECT_EQ(dbcom_get_one(h.get(), "k", value, err), 0);
    dbcom_disconnect(h.get());
    EXPECT_EQ(dbcom_get_one(h.get(), "k", value, err), 0);
    EXPECT_EQ(srv.accepted_get(), 2);
    dbcom_shutdown(h);
    EXPECT_FALSE(h);
}

// The other transports, on loopback only.
TEST(Client, OtherTransports)
{
    // Each transport gets its own server. Values are unescaped the same way, and a set still
    // arrives on the set channel.
    for (int protocol : {kUnixDatagram, kInetStream, kInetDatagram}) {
        SCOPED_TRACE(protocol);
        LoopbackServer srv(protocol, [](const Request& r) {
            return r.operation == kOpGet ? reply("k v\\ w\n") : reply("");
        });
        HandlePtr h = open(srv, std::chrono::seconds(5), protocol);
        ASSERT_TRUE(h);
        std::string value, result, err;
        EXPECT_EQ(dbcom_get_one(h.get(), "k", value, err), 0) << err;
        EXPECT_EQ(value, "v w");
        EXPECT_EQ(dbcom_set_one(h.get(), "k", "x", result, err), 0) << err;
        EXPECT_EQ(srv.seen().back().request.payload, "k x\n");
        EXPECT_TRUE(srv.seen().back().on_set);
        dbcom_shutdown(h);
    }
}

// Protocol 7 is refused. Empty names are reported on stderr, set names first, then get names.
TEST(Client, InitRefusals)
{
    testing::internal::CaptureStderr();
    EXPECT_FALSE(dbcom_init("a", "b", 7));
    EXPECT_FALSE(dbcom_init("", "", 3));
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "Unknown protocol used.\nNull set server names\nNull get server names\n");
    EXPECT_TRUE(dbcom_init_default());
}

}  // namespace

// The server routines and the socket edge where the client tests do not
// reach: hostile and slow peers on a socket pair, refused registrations, and
// the address helpers.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

#include "loopback.h"
#include "server.h"

namespace {

using namespace dbcom;

// Initialised at namespace scope so LUMBRIX_ROOT points at the temporary root before any test body
// runs.
const std::string kRoot = storetest::use_temp_device_root();

struct Pair {
    Pair()
    {
        int sv[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
            throw std::runtime_error("socketpair");
        a.reset(sv[0]);
        b.reset(sv[1]);
    }
    Fd a, b;
};

TEST(Server, RequestsFromSlowAndHostilePeers)
{
    Bytes stream;
    std::string payload(70000, 'p');
    for (std::string_view rest = payload; !rest.empty();) {
        auto f = dbcom_build_request("me", "", kOpSet, 0, 0, 0, rest);
        stream.insert(stream.end(), f->message.begin(), f->message.end());
        rest.remove_prefix(f->piece);
    }
    Pair p;
    std::thread slow([&] {  // dribbles the two fragments out in small writes
        for (std::size_t off = 0; off < stream.size(); off += 5000) {
            std::size_t n = std::min<std::size_t>(5000, stream.size() - off);
            write_all(p.a.get(), ByteView(stream).subspan(off, n));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // The receiver must put the request back together from 5000-byte writes that split fragment
    // boundaries arbitrarily, each separated by a pause.
    Received r = dbcom_recv_request(p.b.get(), kUnixStream);
    slow.join();
    ASSERT_EQ(r.status, 1);
    EXPECT_EQ(r.request.payload, payload);
    EXPECT_EQ(r.request.user->data, "me");

    // A section longer than its message: refused, nothing read past it.
    Bytes bad = {std::byte{1}, std::byte{1}, {}, {}, {}, std::byte{4}, {}, {}, {}, {}, {}, {},
                 std::byte{1}, {}, std::byte{0xff}, std::byte{0xff}};
    write_all(p.a.get(), bad);
    // A -1 marks a malformed request, as distinct from 0 for a closed peer.
    EXPECT_EQ(dbcom_recv_request(p.b.get(), kUnixStream).status, -1);

    p.a.reset();  // the peer goes away
    // With the writing end gone, the read sees end of file and reports status 0.
    EXPECT_EQ(dbcom_recv_request(p.b.get(), kUnixStream).status, 0);
    // Writing to it fails with a result, not a signal.
    EXPECT_EQ(dbcom_send_response(p.b.get(), kUnixStream, nullptr, kOpGet, 0, 0, "x"), 1);
    // An unknown transport number 9 gives the same failure result, 1.
    EXPECT_EQ(dbcom_send_response(p.b.get(), 9, nullptr, kOpGet, 0, 0, "x"), 1);
}

TEST(Server, ReceiveLimits)
{
    Pair p;
    Bytes m;
    // Nothing has been written to the pair yet, so a -1 here rather than a blocked read shows the
    // room of 11 is refused before any read. Protocol 6 on the next line is refused the same way.
    EXPECT_EQ(dbcom_recv_message(p.b.get(), kUnixStream, m, 11), -1);
    EXPECT_EQ(dbcom_recv_message(p.b.get(), 6, m), -1);
    auto f = dbcom_build_response(kOpGet, 0, 0, 0, std::string(100, 'x'));
    write_all(p.a.get(), f.message);
    EXPECT_EQ(dbcom_recv_message(p.b.get(), kUnixStream, m, 50), -1);  // larger than the room
}

std::string device_log()
{
    // If the log file is missing, the stream stays empty and the result is an empty string.
    std::ifstream in(kRoot + "/var/log/messages");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(Server, RefusedRegistrationsLeaveNothingBehind)
{
    std::string dir = kRoot + "/tmp";
    std::string too_long = dir + "/" + std::string(120, 's');
    // Output is captured only to keep the refusal's printed text out of the test log. The get
    // socket is made first, so its absence afterwards shows the failed set registration undid it.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(dbcom_register_server(dir + "/g", too_long, kUnixStream));
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(std::filesystem::exists(dir + "/g"));  // the half-made pair is undone

    // Truncates the device log so the searches below see only what these two refusals wrote.
    std::ofstream(kRoot + "/var/log/messages");
    EXPECT_FALSE(dbcom_register_server(dir + "/g", dir + "/s", 8));
    // 300 is not a valid IPv4 octet, so the get endpoint cannot be registered.
    EXPECT_FALSE(dbcom_register_server("300.1.1.1:9", "127.0.0.1:9", kInetStream));
    std::string log = device_log();
    EXPECT_NE(log.find("couldn't register libdb server: Unknown transport\n"), std::string::npos);
    EXPECT_NE(log.find("couldn't register inet get "), std::string::npos);
}

TEST(Server, AddressHelpers)
{
    // The plain parser splits at the first colon, so the port keeps "1:2". The v6 variant below
    // splits at the last colon and refuses an empty host or a name with no colon.
    EXPECT_EQ(dbcom_parse_servname("h:1:2").host, "h");
    EXPECT_EQ(dbcom_parse_servname("h:1:2").port, "1:2");
    EXPECT_EQ(dbcom_parse_servname("h").port, "");
    auto v6 = dbcom_parse_servname6("::1:80");
    ASSERT_TRUE(v6);
    EXPECT_EQ(v6->host, "::1");
    EXPECT_EQ(v6->port, "80");
    EXPECT_FALSE(dbcom_parse_servname6(":80"));
    EXPECT_FALSE(dbcom_parse_servname6("nocolon"));

    // A 108-byte path is refused, while 107 is accepted with a length of 110. An embedded NUL is
    // refused as well.
    EXPECT_FALSE(make_sockaddr_un(std::string(108, 'a')));
    EXPECT_EQ(make_sockaddr_un(std::string(107, 'a'))->len, 110u);
    EXPECT_FALSE(make_sockaddr_un(std::string("a\0b", 3)));

    auto a = make_sockaddr_inet_from_name("127.0.0.1", "8080");
    ASSERT_TRUE(a);
    auto* in = reinterpret_cast<const sockaddr_in*>(&a->storage);
    EXPECT_EQ(ntohs(in->sin_port), 8080);
    EXPECT_EQ(ntohl(in->sin_addr.s_addr), 0x7f000001u);
    // The .invalid top-level domain is reserved and never resolves, so lookup failure is certain.
    EXPECT_FALSE(make_sockaddr_inet_from_name("no.such.host.invalid", "1"));
}

}  // namespace

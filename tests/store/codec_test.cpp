// The message codec at byte level: fragment boundaries, exact layouts,
// checked parsing of hostile input, stream reassembly split at every byte,
// and the escaping and line parser's odd cases.
#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>
#include <gtest/gtest.h>

#include "codec.h"

namespace dbcom {
namespace {

// Builds a Bytes buffer from integer literals so that expected wire layouts can be written out
// byte by byte; each value given here lies in 0..255.
Bytes bytes(std::initializer_list<int> v)
{
    Bytes b;
    for (int x : v)
        b.push_back(std::byte(x));
    return b;
}

// Makes a payload that cycles a..z (filler(28) is "abcdefghijklmnopqrstuvwxyzab"), so a byte that
// is dropped, repeated or misplaced across a fragment boundary changes the joined text, which a
// constant fill would not.
std::string filler(std::size_t n)
{
    std::string s(n, 'x');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = char('a' + i % 26);
    return s;
}

// Every fragment of a request, as the client sends them.
std::vector<Fragment> fragments(std::string_view user, std::string_view addr, std::string_view p,
                                std::uint16_t flags = 0)
{
    // The do-while runs at least once, so an empty payload still yields one fragment, which the
    // EmptySaveRequest test relies on.
    std::vector<Fragment> out;
    do {
        auto f = dbcom_build_request(user, addr, kOpSet, flags, 0, 0, p);
        EXPECT_TRUE(f);
        // piece is how many payload bytes the builder put into this fragment; dropping them leaves
        // the next call to build the following fragment from the rest, with the same user and
        // address sections again.
        p.remove_prefix(f->piece);
        out.push_back(std::move(*f));
    } while (!p.empty());
    return out;
}

TEST(Codec, RequestFragmentsAtExactlyTheRoomLeftBySections)
{
    struct Case {
        const char* why;
        std::string user, addr;
        std::size_t extra;  // payload bytes beyond 65535 - (s1 + s2)
        std::size_t count;
    };
    const Case cases[] = {
        {"fits exactly, no sections", "", "", 0, 1},
        {"one byte more, no sections", "", "", 1, 2},
        {"fits exactly with user and address", "admin", "10.0.0.1", 0, 1},
        {"one byte more with user and address", "admin", "10.0.0.1", 1, 2},
        {"a whole second fragment", "root", "", 65535 - 12, 2},
        {"spills into a third", "root", "", 65535 - 12 + 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Each section costs a 4-byte header plus its data, so 8 + user + address is what two
        // sections take from the 65535-byte body, and the remainder is the payload room per
        // fragment; for "root" with no address that is 65535 - 12 = 65523.
        std::size_t room = 65535 - (8 + c.user.size() + c.addr.size());
        std::string payload = filler(room + c.extra);
        auto fs = fragments(c.user, c.addr, payload);
        ASSERT_EQ(fs.size(), c.count);
        std::string joined;
        for (std::size_t i = 0; i < fs.size(); ++i) {
            auto p = dbcom_parse_request(fs[i].message);
            ASSERT_EQ(p.status, ParseStatus::ok);
            bool last = i + 1 == fs.size();
            EXPECT_EQ(bool(p.view.header.flags & kFlagMore), !last);
            if (!last) {
                // Only the last fragment may be short; every earlier one fills the 16-bit body
                // length to its 65535 maximum.
                EXPECT_EQ(p.view.header.length, 65535);
            }
            EXPECT_EQ(p.view.user.data, c.user);  // every fragment repeats the sections
            EXPECT_EQ(p.view.origin.data, c.addr);
            joined += p.view.payload;
        }
        EXPECT_EQ(joined, payload);
    }
}

TEST(Codec, EmptySaveRequestIsTwoTypeZeroSections)
{
    auto fs = fragments("", "", "");
    ASSERT_EQ(fs.size(), 1u);
    Fragment f = *dbcom_build_request("", "", kOpSave, 0, 0, 0, "");
    EXPECT_EQ(f.piece, 0u);
    // A 12-byte header with the save operation byte and a body length of 8, followed by two empty
    // sections, each a zero type byte and a zero 3-byte length.
    EXPECT_EQ(f.message, bytes({1, 5, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0,  //
                                0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(Codec, RequestLayoutWithSectionsAndIterateArgument)
{
    // The iterate argument rides in the flags; the builder owns 0x1000 only.
    Fragment f = *dbcom_build_request("bob", "1.2.3.4", kOpIterate, 0x1004, 0x0102, 0x0a0b0c0d,
                                      "a:*\n");
    // Body length 22 is 4+3 for "bob", 4+7 for the address, and 4 for the payload; 0x1004 goes out
    // as 0x0004, while 0x0102 and the transaction 0x0a0b0c0d are written high byte first.
    EXPECT_EQ(f.message, bytes({1, 4, 0x00, 0x04, 0, 22, 1, 2, 0x0a, 0x0b, 0x0c, 0x0d,  //
                                1, 0, 0, 3, 'b', 'o', 'b',                          //
                                3, 0, 0, 7, '1', '.', '2', '.', '3', '.', '4',      //
                                'a', ':', '*', '\n'}));
}

TEST(Codec, SectionsThatCannotFitAreRefused)
{
    // A 65528-byte user plus the 8 bytes of section headers is already 65536, one past the body
    // limit, so no payload byte has room.
    EXPECT_FALSE(dbcom_build_request(std::string(65528, 'u'), "", kOpGet, 0, 0, 0, "x"));
}

TEST(Codec, ResponseFragmentsAt65535)
{
    struct Case {
        std::size_t size;
        std::vector<std::size_t> pieces;
    };
    // Responses carry no sections, so each fragment holds a full 65535 payload bytes; a
    // zero-length payload still produces one empty fragment.
    const Case cases[] = {
        {0, {0}},
        {65535, {65535}},
        {65536, {65535, 1}},
        {2 * 65535, {65535, 65535}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::string payload = filler(c.size);
        Bytes stream = encode_response(kOpGet, 0x0002, 7, payload);
        FrameDecoder dec;
        dec.feed(stream);
        std::string joined;
        for (std::size_t i = 0; i < c.pieces.size(); ++i) {
            auto m = dec.next();
            ASSERT_TRUE(m);
            auto r = dbcom_parse_response(*m);
            ASSERT_TRUE(r);
            EXPECT_EQ(r->header.msg_class, kClassResponse);
            EXPECT_EQ(r->header.length, c.pieces[i]);
            EXPECT_EQ(r->header.transaction, 7u);
            // The caller's 0x0002 is kept on every fragment, and the more flag is added on each
            // one except the last.
            EXPECT_EQ(r->header.flags, (i + 1 < c.pieces.size() ? kFlagMore : 0) | 0x0002);
            joined += r->payload;
        }
        // An exact multiple of 65535, such as 2 * 65535, must end after its last full fragment
        // rather than sending an extra empty one.
        EXPECT_FALSE(dec.next());
        EXPECT_EQ(joined, payload);
    }
}

TEST(Codec, HostileRequestsAreRefusedNotRead)
{
    struct Case {
        const char* why;
        Bytes msg;
        ParseStatus want;
    };
    // Each case lies about a length: five bytes cannot hold the 12-byte header, a length of 9 has
    // only 4 body bytes, a section claims 0xffff bytes, a length of 4 leaves no room for the
    // second section header, and class 4 needs a trailer beyond its two sections.
    const Case cases[] = {
        {"short header", bytes({1, 1, 0, 0, 0}), ParseStatus::malformed},
        {"body shorter than length", bytes({1, 1, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
         ParseStatus::malformed},
        {"user length past the body",
         bytes({1, 1, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 1, 0, 0xff, 0xff, 0, 0, 0, 0}),
         ParseStatus::malformed},
        {"no room for section 2", bytes({1, 1, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
         ParseStatus::malformed},
        {"class 4 without its trailer",
         bytes({4, 1, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
         ParseStatus::malformed},
        {"a response is not a request", bytes({2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
         ParseStatus::not_request},
        {"class 9", bytes({9, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), ParseStatus::not_request},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(dbcom_parse_request(c.msg).status, c.want);
    }
    // The header claims 3 payload bytes but only one follows, so the response parser refuses it as
    // well.
    EXPECT_FALSE(dbcom_parse_response(bytes({2, 1, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 'a'})));
}

TEST(Codec, TrailerAndRawOriginAddress)
{
    // Class 4 with a raw IPv4 socket address in section 2 and a trailer.
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = htons(99);
    inet_pton(AF_INET, "192.168.7.9", &sin.sin_addr);
    // Section 2 has type 2 and a 16-byte length and carries the sockaddr_in as raw memory; the
    // assembler is expected to render it as dotted text.
    Bytes m = bytes({4, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 2, 'm', 'e', 2, 0, 0, 16});
    const auto* raw = reinterpret_cast<const std::byte*>(&sin);
    m.insert(m.end(), raw, raw + 16);
    Bytes tail = bytes({3, 0, 0, 0, 0xde, 0xad, 0xbe, 0xef, 'k', '\n', 0});
    m.insert(m.end(), tail.begin(), tail.end());
    // The body is 6 + 20 + 11 = 37 bytes, which fits in the low length byte, so the high length
    // byte can stay zero.
    m[5] = std::byte(m.size() - kHeaderSize);

    RequestAssembler a;
    ASSERT_EQ(a.add(m), RequestAssembler::Status::complete);
    Request r = a.take();
    ASSERT_TRUE(r.user);
    EXPECT_EQ(r.user->type, 1);
    EXPECT_EQ(r.user->data, "me");
    EXPECT_EQ(r.origin, "192.168.7.9");
    ASSERT_TRUE(r.trailer);
    EXPECT_EQ(r.trailer->type, 3);
    std::uint32_t want;
    // Both sides are built from the same four bytes in memory order, so the expectation holds on
    // either host byte order; the trailer value is not byte-swapped.
    std::memcpy(&want, "\xde\xad\xbe\xef", 4);  // copied as the bytes lie
    EXPECT_EQ(r.trailer->value, want);
    // The payload keeps its NUL byte, while text() is expected to stop at it and give only "k\n".
    EXPECT_EQ(r.payload, std::string("k\n\0", 3));
    EXPECT_EQ(r.text(), "k\n");
}

// A stream of three requests, split into two chunks at every byte.
TEST(Codec, RequestStreamSplitAtEveryByte)
{
    Bytes stream;
    // An empty text and a text with an embedded NUL show that request boundaries come from the
    // header length, not from the content.
    const std::string texts[] = {"system:a\n", "", std::string("b\\ c 1\n\0", 8)};
    const std::uint8_t ops[] = {kOpGet, kOpSave, kOpSet};
    for (int i = 0; i < 3; ++i) {
        Fragment f = *dbcom_build_request("admin", "", ops[i], 0, 0, 0, texts[i]);
        stream.insert(stream.end(), f.message.begin(), f.message.end());
    }
    // Cut runs through both ends, so the cases include an empty first chunk and an empty second
    // chunk as well as every split inside headers, sections and payloads.
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        SCOPED_TRACE(cut);
        RequestDecoder dec;
        std::vector<Request> got;
        dec.feed(ByteView(stream).first(cut));
        // The decoder is drained after each feed, because whole requests may already be available
        // after the first chunk.
        while (auto r = dec.next())
            got.push_back(*r);
        dec.feed(ByteView(stream).subspan(cut));
        while (auto r = dec.next())
            got.push_back(*r);
        ASSERT_FALSE(dec.failed());
        ASSERT_EQ(got.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(got[i].operation, ops[i]);
            EXPECT_EQ(got[i].payload, texts[i]);
            EXPECT_EQ(got[i].user->data, "admin");
        }
    }
}

TEST(Codec, FragmentedRequestReassembledFromSmallChunks)
{
    // With the 9 bytes taken by user "u", each fragment carries 65526 payload bytes, so 3 * 65535
    // bytes need four fragments, the last holding 27 bytes.
    std::string payload = filler(3 * 65535);
    Bytes stream;
    for (auto& f : fragments("u", "", payload, 4))
        stream.insert(stream.end(), f.message.begin(), f.message.end());
    RequestDecoder dec;
    std::optional<Request> got;
    // 4093-byte chunks never line up with the 65547-byte fragments, so headers and sections are
    // split across feeds.
    for (std::size_t off = 0; off < stream.size(); off += 4093) {
        dec.feed(ByteView(stream).subspan(off, std::min<std::size_t>(4093, stream.size() - off)));
        if (auto r = dec.next()) {
            // The four fragments must come out as exactly one reassembled request.
            ASSERT_FALSE(got);
            got = std::move(r);
        }
    }
    ASSERT_TRUE(got);
    EXPECT_EQ(got->payload, payload);
    EXPECT_EQ(got->flags, 4);
    EXPECT_EQ(dec.next(), std::nullopt);
}

TEST(Codec, BadContinuationsAndOversizeFailTheStream)
{
    // A 70000-byte payload does not fit in one fragment, so this message is a first fragment that
    // announces a continuation.
    Fragment first = *dbcom_build_request("", "", kOpSet, 0, 0, 0, filler(70000));
    Fragment other = *dbcom_build_request("", "", kOpGet, 0, 0, 0, "x\n");
    // The header claims a body of 2 bytes, too short for even one 4-byte section header.
    Fragment garbage{bytes({1, 3, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0}), 0};
    struct Case {
        const char* why;
        std::vector<Bytes> frames;
        std::size_t limit;
    };
    const Case cases[] = {
        {"operation changes mid-request", {first.message, other.message}, 1 << 20},
        {"continuation with broken sections", {first.message, garbage.message}, 1 << 20},
        {"larger than the limit", {first.message}, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The constructor argument caps the size of a reassembled request; 1000 is below the first
        // fragment's payload alone.
        RequestDecoder dec(c.limit);
        for (const Bytes& b : c.frames)
            dec.feed(b);
        EXPECT_FALSE(dec.next());
        EXPECT_TRUE(dec.failed());
        dec.feed(other.message);  // stays failed: the connection is to be dropped
        EXPECT_FALSE(dec.next());
    }
}

// Mutated streams in random chunks: the decoder must refuse or decode, never
// read past what it was given (the sanitizer build checks the reads).
TEST(Codec, MutatedStreamsNeverReadPastTheirBytes)
{
    Bytes clean;
    for (std::uint8_t op : {kOpGet, kOpSet, kOpIterate}) {
        auto fs = fragments("admin", "10.0.0.1", filler(op == kOpSet ? 70000 : 40));
        for (auto& f : fs) {
            // The operation byte is at offset 1, and every fragment of a request gets the same
            // operation, so the unmutated stream is still a valid sequence of requests.
            f.message[1] = std::byte(op);
            clean.insert(clean.end(), f.message.begin(), f.message.end());
        }
    }
    std::uint32_t seed = 12345;
    // A fixed seed makes every round reproducible; the low 8 bits of this power-of-two
    // congruential generator have short periods, so they are dropped.
    auto rnd = [&seed](std::uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (int round = 0; round < 300; ++round) {
        Bytes s = clean;
        for (int k = 0; k < 4; ++k)
            s[rnd(64) + (k ? rnd(std::uint32_t(s.size() - 64)) : 0)] = std::byte(rnd(256));
        RequestDecoder dec(1 << 20);
        std::size_t payload = 0;
        for (std::size_t off = 0; off < s.size();) {
            std::size_t n = std::min<std::size_t>(1 + rnd(9000), s.size() - off);
            dec.feed(ByteView(s).subspan(off, n));
            off += n;
            while (auto r = dec.next())
                payload += r->payload.size();
        }
        // A decoder that only reads what it was fed cannot return more payload bytes than the
        // stream holds.
        EXPECT_LE(payload, s.size());
        // The results are ignored; only the reads of truncated prefixes of 0 to 199 bytes matter
        // here.
        dbcom_parse_request(ByteView(s).first(rnd(200)));
        dbcom_parse_response(ByteView(s).first(rnd(200)));
    }
}

TEST(Codec, Escaping)
{
    // Values escape colon, space, backslash and newline, each with a backslash in front.
    EXPECT_EQ(escape_value("a:b x"), "a\\:b\\ x");
    EXPECT_EQ(escape_value("a\\b\nc"), "a\\\\b\\\nc");
    // Names escape only space and newline; colon and backslash pass through unchanged.
    EXPECT_EQ(escape_name("a:b"), "a:b");
    EXPECT_EQ(escape_name("a b"), "a\\ b");
    EXPECT_EQ(escape_name("a\\b\n"), "a\\b\\\n");
    EXPECT_EQ(escape_value(""), "");
}

TEST(Codec, ParseNameValueStateMachine)
{
    struct Case {
        const char* why;
        std::string text;
        std::optional<std::string> name, value;
        std::optional<std::size_t> rest;
    };
    using S = std::optional<std::string>;
    const Case cases[] = {
        {"plain line", "a:b v\n", S("a:b"), S("v"), std::nullopt},
        {"rest points at the next line", "a 1\nb 2\n", S("a"), S("1"), 4},
        {"no newline at the end", "a 1", S("a"), S("1"), std::nullopt},
        {"escapes in the value", "k a\\ b\\:c\\\\d\\\ne\n", S("k"), S("a b:c\\d\ne"),
         std::nullopt},
        {"other escapes in a value keep both bytes", "k \\x\\y\n", S("k"), S("\\x\\y"),
         std::nullopt},
        {"escaped space and newline in a name", "a\\ b\\\nc v\n", S("a b\nc"), S("v"),
         std::nullopt},
        {"other escapes in a name keep both bytes", "a\\:b\\\\ v\n", S("a\\:b\\\\"), S("v"),
         std::nullopt},
        {"no space: the name runs through newlines", "abc\ndef\n", S("abc\ndef\n"),
         std::nullopt, std::nullopt},
        {"empty value leaves it absent", "x \n", S("x"), std::nullopt, std::nullopt},
        {"empty name", " v\n", std::nullopt, S("v"), std::nullopt},
        {"second space belongs to the value", "k a b\n", S("k"), S("a b"), std::nullopt},
        {"a NUL ends the text", std::string("k v\n\0junk", 9), S("k"), S("v"), std::nullopt},
        {"trailing lone backslash dropped", "k v\\", S("k"), S("v"), std::nullopt},
        {"empty text", "", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        NameValue nv = parse_namevalue(c.text);
        EXPECT_EQ(nv.name, c.name);
        EXPECT_EQ(nv.value, c.value);
        // rest is the offset of the next line when more text follows, as in the 4 that points at
        // "b 2"; it is absent at the end of the text.
        EXPECT_EQ(nv.rest, c.rest);
    }
    // Only the first line's value is taken, with its escaped space undone.
    EXPECT_EQ(unescape_namevalue_to_value("n my\\ ap\nm x\n"), "my ap");
    EXPECT_EQ(namevalue_to_line("a\\ b c\\:d\nnext 1\n"), "a b c:d\n");
    // With no space, the name runs through the newline and the value is absent, so the line
    // becomes "lonely\n" + " " + "" + "\n".
    EXPECT_EQ(namevalue_to_line("lonely\n"), "lonely\n \n");
}

TEST(Codec, EscapeParseRoundTrip)
{
    const std::string names[] = {"system:a", "sp ace", "nl\nx", "back\\slash"};
    // The last value holds all four characters that value escaping handles, in a single value.
    const std::string values[] = {"v", "a b", "c:d", "e\\f", "g\nh", " :\\\n"};
    for (const auto& n : names)
        for (const auto& v : values) {
            NameValue nv = parse_namevalue(escape_name(n) + " " + escape_value(v) + "\n");
            SCOPED_TRACE(n + "=" + v);
            // A backslash in a name is not doubled, so it stays as sent.
            EXPECT_EQ(nv.name, n);
            EXPECT_EQ(nv.value, v);
        }
}

}  // namespace
}  // namespace dbcom

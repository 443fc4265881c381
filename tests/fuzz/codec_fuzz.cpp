// The store's codec against an untrusted peer: whatever bytes arrive, the
// decoder gives the same requests however the stream is cut, never reads
// outside a frame, and a request built again from what was decoded decodes
// to itself; escaped names and values parse back to what was escaped.
#include <cstring>
#include <string>
#include <vector>

#include "codec.h"
#include "fuzz_check.h"

namespace {

using dbcom::ByteView;
using dbcom::Request;

// Small, so that the payload cap is reached by short inputs too.
constexpr std::size_t kMaxPayload = 4096;

struct Decoded {
    std::vector<Request> requests;
    bool failed = false;
};

bool same(const Request& a, const Request& b)
{
    auto user = [](const Request& r) { return r.user ? std::to_string(r.user->type) + ":" + r.user->data : "-"; };
    auto trailer = [](const Request& r) {
        return r.trailer ? std::to_string(r.trailer->type) + ":" + std::to_string(r.trailer->value) : "-";
    };
    return a.msg_class == b.msg_class && a.operation == b.operation && a.flags == b.flags &&
           a.transaction == b.transaction && user(a) == user(b) && a.origin == b.origin &&
           trailer(a) == trailer(b) && a.payload == b.payload;
}

// Feeds the stream in pieces whose lengths come from `seed` (0: one byte at a
// time) and takes every request as soon as it is complete, as the daemon does.
Decoded decode(std::string_view stream, std::uint8_t seed, bool whole)
{
    dbcom::RequestDecoder dec(kMaxPayload);
    Decoded d;
    std::uint32_t x = seed | 0x9e3779b9u;
    std::size_t pos = 0;
    while (pos < stream.size()) {
        std::size_t n = stream.size() - pos;
        if (!whole) {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            n = seed == 0 ? 1 : std::min<std::size_t>(n, 1 + x % (2u * seed + 16));
        }
        dec.feed(dbcom::as_bytes(stream.substr(pos, n)));
        pos += n;
        while (auto req = dec.next())
            d.requests.push_back(std::move(*req));
    }
    d.failed = dec.failed();
    return d;
}

bool inside(std::string_view part, ByteView whole)
{
    const char* b = reinterpret_cast<const char*>(whole.data());
    return part.empty() || (part.data() >= b && part.data() + part.size() <= b + whole.size());
}

// One whole frame: every view the parsers hand out lies inside it and the
// lengths add up to the frame.
void check_frame(ByteView m)
{
    const auto h = dbcom::dbcom_parse_header(m);
    FUZZ_CHECK(h && dbcom::kHeaderSize + h->length == m.size());
    const dbcom::ParsedRequest p = dbcom::dbcom_parse_request(m);
    if (p.status == dbcom::ParseStatus::ok) {
        const dbcom::RequestView& v = p.view;
        FUZZ_CHECK(inside(v.user.data, m) && inside(v.origin.data, m) && inside(v.payload, m));
        const std::size_t trailer = v.header.msg_class == dbcom::kClassRequestTrailer ? 8 : 0;
        FUZZ_CHECK(dbcom::kHeaderSize + 8 + v.user.data.size() + v.origin.data.size() + trailer + v.payload.size() ==
                   m.size());
    }
    const auto r = dbcom::dbcom_parse_response(m);
    FUZZ_CHECK(r && r->payload.size() == h->length && inside(r->payload, m));
}

// Payload text walked line by line as the client and the daemon walk it:
// each step consumes something and stays inside the text.
void check_text(std::string_view text)
{
    std::size_t at = 0, steps = 0;
    while (at < text.size()) {
        const dbcom::NameValue nv = dbcom::parse_namevalue(text.substr(at));
        FUZZ_CHECK(!nv.name || !nv.name->empty());
        FUZZ_CHECK(!nv.value || !nv.value->empty());
        if (!nv.rest)
            break;
        FUZZ_CHECK(*nv.rest > 0 && at + *nv.rest <= text.size());
        at += *nv.rest;
        FUZZ_CHECK(++steps <= text.size());
    }
    const std::string line = dbcom::namevalue_to_line(text);
    FUZZ_CHECK(!line.empty() && line.back() == '\n');
}

// A request the client could have sent is built again, fragment by
// fragment, and must decode to the same request.
void check_rebuild(const Request& req)
{
    if (req.msg_class != dbcom::kClassRequest || (req.user && (req.user->type != 1 || req.user->data.empty())) ||
        (req.origin && req.origin->empty()))
        return;
    const std::string user = req.user ? req.user->data : "";
    const std::string origin = req.origin.value_or("");
    std::string stream;
    std::string_view rest = req.payload;
    do {
        auto f = dbcom::dbcom_build_request(user, origin, req.operation, req.flags, 0, req.transaction, rest);
        if (!f || (f->piece == 0 && !rest.empty()))
            return;  // sections too long for a body to carry payload: no client sends that
        stream.append(reinterpret_cast<const char*>(f->message.data()), f->message.size());
        rest.remove_prefix(f->piece);
    } while (!rest.empty());
    const Decoded again = decode(stream, 0, true);
    FUZZ_CHECK(!again.failed && again.requests.size() == 1);
    Request want = req;
    want.flags = std::uint16_t(req.flags & ~dbcom::kFlagMore);
    FUZZ_CHECK(same(again.requests.front(), want));
}

// Any name without a backslash and any value, escaped and joined as a
// setting line, parse back to themselves.
void check_escaping(std::string_view a, std::string_view b)
{
    std::string name, value;
    for (char c : a)
        if (c != '\\' && c != '\0')
            name += c;
    for (char c : b)
        if (c != '\0')
            value += c;
    if (name.empty() || value.empty())
        return;
    const std::string line = dbcom::escape_name(name) + ' ' + dbcom::escape_value(value) + '\n';
    const dbcom::NameValue nv = dbcom::parse_namevalue(line);
    FUZZ_CHECK(nv.name == name && nv.value == value && !nv.rest);
    FUZZ_CHECK(dbcom::unescape_namevalue_to_value(line) == value);
}

// A reply of any payload comes apart into fragments that join to it.
void check_response(std::uint8_t op, std::uint16_t flags, std::string_view payload)
{
    flags &= std::uint16_t(~dbcom::kFlagMore);
    const dbcom::Bytes wire = dbcom::encode_response(op, flags, 7, payload);
    dbcom::FrameDecoder frames;
    frames.feed(wire);
    std::string joined;
    bool more = true;
    while (auto m = frames.next()) {
        FUZZ_CHECK(more);
        const auto r = dbcom::dbcom_parse_response(*m);
        FUZZ_CHECK(r && r->header.msg_class == dbcom::kClassResponse && r->header.operation == op &&
                   r->header.transaction == 7 && (r->header.flags & ~dbcom::kFlagMore) == flags);
        joined += r->payload;
        more = r->header.flags & dbcom::kFlagMore;
    }
    FUZZ_CHECK(!more && frames.buffered() == 0 && joined == payload);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    lxfuzz::Reader in(data, size);
    const std::uint8_t seed = in.byte();
    const std::string_view stream = in.rest();

    const Decoded whole = decode(stream, seed, true);
    const Decoded cut = decode(stream, seed, false);
    FUZZ_CHECK(whole.failed == cut.failed && whole.requests.size() == cut.requests.size());
    for (std::size_t i = 0; i < whole.requests.size(); ++i)
        FUZZ_CHECK(same(whole.requests[i], cut.requests[i]));

    dbcom::FrameDecoder frames;
    frames.feed(dbcom::as_bytes(stream));
    while (auto m = frames.next())
        check_frame(*m);

    for (const Request& r : whole.requests) {
        FUZZ_CHECK(r.payload.size() <= kMaxPayload);
        check_text(r.text());
        check_rebuild(r);
    }
    check_text(stream);
    check_escaping(stream.substr(0, stream.size() / 2), stream.substr(stream.size() / 2));
    check_response(seed, std::uint16_t(seed * 0x0101), stream);
    return 0;
}

// Message framing, fragmentation, reassembly and name/value escaping. Pure
// functions over bytes; every length read from the wire is checked against
// the bytes present before it is used.
#include "codec.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace dbcom {

namespace {

// Each section starts with four bytes: type, a reserved zero, and a 16-bit data length.
constexpr std::size_t kSectionHead = 4;
// The class-4 trailer is eight bytes: the type in the first, the value in the last four, and the
// three between skipped.
constexpr std::size_t kTrailerSize = 8;

// Big-endian, high byte first: 0x1234 is written as 0x12 then 0x34.
void put16(std::byte* p, std::uint16_t v)
{
    p[0] = std::byte(v >> 8);
    p[1] = std::byte(v & 0xff);
}

void put32(std::byte* p, std::uint32_t v)
{
    put16(p, std::uint16_t(v >> 16));
    put16(p + 2, std::uint16_t(v & 0xffff));
}

// Reads the two bytes in the order put16 writes them, so get16 of put16's output gives back the
// value.
std::uint16_t get16(const std::byte* p)
{
    return std::uint16_t((std::to_integer<unsigned>(p[0]) << 8) | std::to_integer<unsigned>(p[1]));
}

std::uint32_t get32(const std::byte* p) { return (std::uint32_t(get16(p)) << 16) | get16(p + 2); }

void put_header(std::byte* p, const Header& h)
{
    p[0] = std::byte(h.msg_class);
    p[1] = std::byte(h.operation);
    put16(p + 2, h.flags);
    put16(p + 4, h.length);
    put16(p + 6, h.reserved);
    put32(p + 8, h.transaction);
}

// Writes a section for `text` (type 0 when empty) and returns the end.
std::byte* put_section(std::byte* p, std::uint8_t type, std::string_view text)
{
    // An empty text also gets type 0 rather than `type`, so a reader can tell an absent user or
    // address from an empty one.
    p[0] = std::byte(text.empty() ? kSectionNone : type);
    p[1] = std::byte{0};
    put16(p + 2, std::uint16_t(text.size()));
    std::memcpy(p + kSectionHead, text.data(), text.size());
    return p + kSectionHead + text.size();
}

// Reads a section at `off`; false when it runs past `end`.
bool take_section(ByteView body, std::size_t& off, Section& s)
{
    // `off` never passes `body.size()`, so this subtraction cannot wrap; fewer than four bytes
    // left cannot hold a section head.
    if (body.size() - off < kSectionHead)
        return false;
    const std::byte* p = body.data() + off;
    std::size_t len = get16(p + 2);
    // Checks the declared length against what is left after the head, so `len` never reads past
    // the body.
    if (body.size() - off - kSectionHead < len)
        return false;
    s.type = std::to_integer<std::uint8_t>(p[0]);
    s.data = as_text(body.subspan(off + kSectionHead, len));
    off += kSectionHead + len;
    return true;
}

// Decides the size of one fragment's piece and sets or clears the more-flag in `flags` to match.
// With 70000 bytes left and 65535 of room it takes 65535 and sets the flag; the next call, with
// 4465 left, takes them all and clears it.
std::size_t piece_size(std::size_t remaining, std::size_t room, std::uint16_t& flags)
{
    flags = std::uint16_t(flags & ~kFlagMore);
    if (remaining > room) {
        flags |= kFlagMore;
        return room;
    }
    return remaining;
}

}  // namespace

// Only the 12 header bytes are read here; whether `length` matches the bytes present is left to
// the callers.
std::optional<Header> dbcom_parse_header(ByteView m)
{
    if (m.size() < kHeaderSize)
        return std::nullopt;
    Header h;
    h.msg_class = std::to_integer<std::uint8_t>(m[0]);
    h.operation = std::to_integer<std::uint8_t>(m[1]);
    h.flags = get16(&m[2]);
    h.length = get16(&m[4]);
    h.reserved = get16(&m[6]);
    h.transaction = get32(&m[8]);
    return h;
}

std::optional<Fragment> dbcom_build_request(std::string_view user, std::string_view address,
                                            std::uint8_t operation, std::uint16_t flags,
                                            std::uint16_t reserved, std::uint32_t transaction,
                                            std::string_view payload)
{
    std::size_t sections = 2 * kSectionHead + user.size() + address.size();
    if (sections > kMaxBody)
        return std::nullopt;
    Header h{kClassRequest, operation, flags, 0, reserved, transaction};
    Fragment f;
    // piece_size edits `h.flags`, so the caller's flags reach the wire with only the more-flag
    // changed.
    f.piece = piece_size(payload.size(), kMaxBody - sections, h.flags);
    h.length = std::uint16_t(sections + f.piece);
    // `h.length` is at most kMaxBody because the piece never exceeds the room left, so the cast
    // above cannot truncate.
    f.message.resize(kHeaderSize + h.length);
    std::byte* p = f.message.data();
    put_header(p, h);
    p = put_section(p + kHeaderSize, kSectionUser, user);
    p = put_section(p, kSectionDottedAddress, address);
    if (f.piece)
        std::memcpy(p, payload.data(), f.piece);
    return f;
}

Fragment dbcom_build_response(std::uint8_t operation, std::uint16_t flags, std::uint16_t reserved,
                              std::uint32_t transaction, std::string_view payload)
{
    Header h{kClassResponse, operation, flags, 0, reserved, transaction};
    Fragment f;
    f.piece = piece_size(payload.size(), kMaxBody, h.flags);
    h.length = std::uint16_t(f.piece);
    f.message.resize(kHeaderSize + f.piece);
    put_header(f.message.data(), h);
    if (f.piece)
        std::memcpy(f.message.data() + kHeaderSize, payload.data(), f.piece);
    return f;
}

Bytes encode_response(std::uint8_t operation, std::uint16_t flags, std::uint32_t transaction,
                      std::string_view payload)
{
    // Used only for `reserve`: 70000 bytes gives (70000 + 65534) / 65535 = 2 fragments, so 24 +
    // 70000 bytes are reserved.
    std::size_t fragments = payload.empty() ? 1 : (payload.size() + kMaxBody - 1) / kMaxBody;
    Bytes out;
    out.reserve(fragments * kHeaderSize + payload.size());
    // A do-loop, so an empty payload still yields one header with length 0 and the more-flag
    // clear.
    do {
        Fragment f = dbcom_build_response(operation, flags, 0, transaction, payload);
        out.insert(out.end(), f.message.begin(), f.message.end());
        payload.remove_prefix(f.piece);
    } while (!payload.empty());
    return out;
}

ParsedRequest dbcom_parse_request(ByteView m)
{
    ParsedRequest r;
    auto h = dbcom_parse_header(m);
    // Returns the default malformed status when the header is short or its length runs past the
    // bytes given.
    if (!h || m.size() - kHeaderSize < h->length)
        return r;
    r.view.header = *h;
    // The header is kept in the view even for a non-request, so the caller can still see the
    // class.
    if (h->msg_class != kClassRequest && h->msg_class != kClassRequestTrailer) {
        r.status = ParseStatus::not_request;
        return r;
    }
    ByteView body = m.subspan(kHeaderSize, h->length);
    std::size_t off = 0;
    if (!take_section(body, off, r.view.user) || !take_section(body, off, r.view.origin))
        return r;
    // Only class 4 carries a trailer, and it sits between the origin section and the payload.
    if (h->msg_class == kClassRequestTrailer) {
        if (body.size() - off < kTrailerSize)
            return r;
        r.view.trailer_type = std::to_integer<std::uint8_t>(body[off]);
        // The four bytes are copied as they lie, without byte-swapping.
        std::memcpy(&r.view.trailer_value, body.data() + off + 4, 4);
        off += kTrailerSize;
    }
    // Whatever follows the sections (and any trailer) up to `length` is this fragment's payload
    // piece, possibly empty.
    r.view.payload = as_text(body.subspan(off));
    r.status = ParseStatus::ok;
    return r;
}

std::optional<ResponseView> dbcom_parse_response(ByteView m)
{
    auto h = dbcom_parse_header(m);
    if (!h || m.size() - kHeaderSize < h->length)
        return std::nullopt;
    return ResponseView{*h, as_text(m.subspan(kHeaderSize, h->length))};
}

// ---- stream framing ----

void FrameDecoder::feed(ByteView bytes)
{
    // Consumed bytes are erased only here, not in next(), so the views next() handed out stay in
    // place until more bytes arrive.
    if (pos_ > 0) {  // drop what next() has handed out; its views are now stale
        buf_.erase(buf_.begin(), buf_.begin() + std::ptrdiff_t(pos_));
        pos_ = 0;
    }
    buf_.insert(buf_.end(), bytes.begin(), bytes.end());
}

std::optional<ByteView> FrameDecoder::next()
{
    ByteView rest = ByteView(buf_).subspan(pos_);
    if (rest.size() < kHeaderSize)
        return std::nullopt;
    // The body length sits at header offset 4. A length of 20 needs 32 buffered bytes before the
    // message is returned.
    std::size_t total = kHeaderSize + get16(&rest[4]);
    if (rest.size() < total)
        return std::nullopt;
    // Advancing `pos_` marks the message as handed out; the bytes stay in `buf_` until the next
    // feed().
    pos_ += total;
    return rest.first(total);
}

// ---- request reassembly ----

namespace {

// Turns the origin section into text. A dotted section is taken as is; an inet one must hold at
// least the family, port and address (8 bytes) and be IPv4.
std::optional<std::string> origin_text(const Section& s)
{
    if (s.type == kSectionDottedAddress)
        return std::string(s.data);
    if (s.type != kSectionInetAddress || s.data.size() < 8)
        return std::nullopt;
    // A raw socket address as the peer's host laid it out: family in host
    // order, then port and address in network order.
    std::uint16_t family;
    // memcpy instead of a cast, since the section data has no alignment guarantee.
    std::memcpy(&family, s.data.data(), 2);
    if (family != AF_INET)
        return std::nullopt;
    in_addr a;
    std::memcpy(&a, s.data.data() + 4, 4);
    char text[INET_ADDRSTRLEN];
    if (!inet_ntop(AF_INET, &a, text, sizeof text))
        return std::nullopt;
    return std::string(text);
}

}  // namespace

// With no NUL in the payload, find gives npos and the whole payload is returned.
std::string_view Request::text() const
{
    std::string_view t = payload;
    return t.substr(0, t.find('\0'));
}

RequestAssembler::Status RequestAssembler::add(ByteView message)
{
    ParsedRequest p = dbcom_parse_request(message);
    const RequestView& v = p.view;
    if (p.status != ParseStatus::ok)
        return Status::malformed;
    // The first fragment fixes the class, operation, transaction, user, origin and trailer;
    // sections in later fragments are parsed but not kept.
    if (!started_) {
        cur_ = Request{};
        cur_.msg_class = v.header.msg_class;
        cur_.operation = v.header.operation;
        // The stored flags drop the more-flag, so they describe the request rather than the first
        // fragment.
        cur_.flags = std::uint16_t(v.header.flags & ~kFlagMore);
        cur_.transaction = v.header.transaction;
        if (v.user.type != kSectionNone)
            cur_.user = UserRecord{v.user.type, std::string(v.user.data)};
        cur_.origin = origin_text(v.origin);
        if (v.trailer_type != 0)
            cur_.trailer = Trailer{v.trailer_type, v.trailer_value};
        started_ = true;
    } else if (v.header.operation != cur_.operation ||
               v.header.transaction != cur_.transaction) {
        started_ = false;
        return Status::malformed;
    }
    // Checked before appending, so the payload never grows past `max_payload_`; exceeding it also
    // drops the partial request.
    if (cur_.payload.size() + v.payload.size() > max_payload_) {
        started_ = false;
        return Status::malformed;
    }
    cur_.payload += v.payload;
    // A fragment that still has the more-flag leaves `started_` set so the next add() continues
    // this request.
    if (v.header.flags & kFlagMore)
        return Status::incomplete;
    started_ = false;
    return Status::complete;
}

// Moves the payload out; the next first fragment resets `cur_` in any case.
Request RequestAssembler::take() { return std::move(cur_); }

std::optional<Request> RequestDecoder::next()
{
    // Loops over buffered frames so that the fragments of a request already read are assembled in
    // one call; once failed, every call returns empty without reading.
    while (!failed_) {
        auto frame = frames_.next();
        if (!frame)
            return std::nullopt;
        switch (assembler_.add(*frame)) {
        case RequestAssembler::Status::complete:
            return assembler_.take();
        case RequestAssembler::Status::malformed:
            // A malformed frame ends the stream for good; the break leaves the switch, and the
            // loop test then stops.
            failed_ = true;
            break;
        case RequestAssembler::Status::incomplete:
            break;
        }
    }
    return std::nullopt;
}

// ---- payload text ----

namespace {

// A backslash before each character of `special`, looked up in a table
// rather than searched for; unescaped runs are copied whole.
using SpecialSet = std::array<bool, 256>;

// constexpr, so both tables are built at compile time from the character lists.
constexpr SpecialSet special_set(std::string_view special)
{
    SpecialSet set{};
    for (char c : special)
        set[static_cast<unsigned char>(c)] = true;
    return set;
}
// Names escape only space and newline, so a backslash or colon in a name passes through unchanged.
constexpr SpecialSet kNameSpecial = special_set(std::string_view(" \n", 2));
constexpr SpecialSet kValueSpecial = special_set(std::string_view(" \n\\:", 4));

// Copies each run of ordinary characters in one append and writes a backslash before each special
// one.
void append_escaped(std::string& out, std::string_view text, const SpecialSet& special)
{
    std::size_t from = 0;
    for (std::size_t at = 0; at < text.size(); ++at)
        if (special[static_cast<unsigned char>(text[at])]) {
            out.append(text, from, at - from);
            out += '\\';
            // `from` stays on the special character, so it is copied at the start of the next run,
            // right after its backslash.
            from = at;
        }
    // Copies the tail after the last special character, or the whole text when there was none.
    out.append(text, from);
}

std::string escaped(std::string_view text, const SpecialSet& special)
{
    std::string out;
    out.reserve(text.size() + 8);
    append_escaped(out, text, special);
    return out;
}

}  // namespace

std::string escape_name(std::string_view name) { return escaped(name, kNameSpecial); }

std::string escape_value(std::string_view value) { return escaped(value, kValueSpecial); }

void append_escaped_name(std::string& out, std::string_view name) { append_escaped(out, name, kNameSpecial); }

void append_escaped_value(std::string& out, std::string_view value) { append_escaped(out, value, kValueSpecial); }

NameValue parse_namevalue(std::string_view text)
{
    enum class State { name, name_escape, value, value_escape };
    // Offsets in `rest` stay valid for the caller's text because the cut leaves a prefix.
    text = text.substr(0, text.find('\0'));  // a request may end in a NUL
    std::string name, value;
    State st = State::name;
    std::size_t i = 0;
    bool line_done = false;
    for (; i < text.size() && !line_done; ++i) {
        char c = text[i];
        switch (st) {
        case State::name:
            if (c == '\\')
                st = State::name_escape;
            else if (c == ' ')
                st = State::value;
            else
                name += c;
            break;
        case State::name_escape:
            // Only an escaped space or newline loses its backslash in a name; "\:" stays as
            // written.
            if (c != ' ' && c != '\n')
                name += '\\';
            name += c;
            st = State::name;
            break;
        case State::value:
            if (c == '\\')
                st = State::value_escape;
            else if (c == '\n')
                line_done = true;
            else
                value += c;
            break;
        case State::value_escape:
            // Unescapes exactly what escape_value escapes; any other escaped character keeps its
            // backslash.
            if (c != ' ' && c != '\n' && c != '\\' && c != ':')
                value += '\\';
            value += c;
            st = State::value;
            break;
        }
    }
    NameValue nv;
    // An empty name or value is left absent rather than set to an empty string.
    if (!name.empty())
        nv.name = std::move(name);
    if (!value.empty())
        nv.value = std::move(value);
    // `rest` is set only when text remains after the line, which lets callers loop until it is
    // absent.
    if (i < text.size())
        nv.rest = i;
    return nv;
}

std::optional<std::string> unescape_namevalue_to_value(std::string_view text)
{
    return parse_namevalue(text).value;
}

// A line with no value still gets its space, giving "name \n".
std::string namevalue_to_line(std::string_view text)
{
    NameValue nv = parse_namevalue(text);
    std::string line = nv.name.value_or("");
    line += ' ';
    line += nv.value.value_or("");
    line += '\n';
    return line;
}

}  // namespace dbcom

// The store's message codec, shared by the client and the daemon: the 12-byte
// header, the request sections and trailer, fragmentation of requests and
// responses, an incremental frame decoder, request reassembly, and the
// escaping of setting names and values inside payload text.
//
// Pure: no sockets, no files, no globals. Decodes untrusted bytes from any
// peer, so every length is checked against the bytes actually present and a
// malformed message is reported, never read past.
//
// Wire facts: integers are unsigned big-endian. A message is a header
//   class(1) operation(1) flags(2) length(2) reserved(2) transaction(4)
// and `length` body bytes. A request body is section 1 (user), section 2
// (origin address), for class 4 an 8-byte trailer, then the payload piece.
// A section is type(1) reserved(1) data-length(2) data. A response body is
// the payload piece alone. Flag 0x1000 on a fragment means more follow.
//
// How a server uses this (the daemon reads non-blocking sockets):
//   RequestDecoder dec;                       // one per stream connection
//   dec.feed(bytes_just_read);                // any chunk, even one byte
//   while (auto req = dec.next()) handle(*req);
//   if (dec.failed()) close the connection;  // malformed or oversized
//   reply: out_queue += encode_response(req->operation, flags,
//                                       req->transaction, reply_text);
// Datagram servers feed each datagram to a RequestAssembler instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dbcom {

using Bytes = std::vector<std::byte>;
using ByteView = std::span<const std::byte>;

inline constexpr std::size_t kHeaderSize = 12;
inline constexpr std::size_t kMaxBody = 65535;
inline constexpr std::size_t kMaxMessage = kHeaderSize + kMaxBody;  // every receive buffer

// Message classes (header byte 0).
inline constexpr std::uint8_t kClassRequest = 1;
inline constexpr std::uint8_t kClassResponse = 2;
inline constexpr std::uint8_t kClassRequestTrailer = 4;  // read, never built

// Operation codes; a response repeats the code of the request it answers.
enum Operation : std::uint8_t {
    kOpGet = 1,
    kOpGetNext = 2,
    kOpSet = 3,
    kOpIterate = 4,
    kOpSave = 5,
};

// Header flags.
inline constexpr std::uint16_t kFlagMore = 0x1000;    // further fragments follow
inline constexpr std::uint16_t kFlagFailed = 0x0001;  // response: the operation failed
inline constexpr std::uint16_t kFlagDiagnostic = 0x0007;  // response: payload is diagnostics

// Section types.
inline constexpr std::uint8_t kSectionNone = 0;
inline constexpr std::uint8_t kSectionUser = 1;
inline constexpr std::uint8_t kSectionInetAddress = 2;  // a raw IPv4 socket address
inline constexpr std::uint8_t kSectionDottedAddress = 3;

struct Header {
    std::uint8_t msg_class = 0;
    std::uint8_t operation = 0;
    std::uint16_t flags = 0;
    std::uint16_t length = 0;  // body bytes after the header
    std::uint16_t reserved = 0;
    std::uint32_t transaction = 0;
};

// The header of a message; empty when fewer than 12 bytes are given.
std::optional<Header> dbcom_parse_header(ByteView message);

// One built fragment and how many payload bytes it carries; the caller
// advances by `piece` and builds again until the payload is used up.
struct Fragment {
    Bytes message;
    std::size_t piece = 0;
};

// A request fragment (class 1) carrying both sections and as much payload as
// fits in a 65535-byte body: 65535 - (s1 + s2), s = 4 + section text length.
// An empty user or address text is sent as a type-0 section. Flag 0x1000 is
// set or cleared here; the other flag bits pass through (iterate argument).
// Empty when the sections alone would not fit in a body.
std::optional<Fragment> dbcom_build_request(std::string_view user, std::string_view address,
                                            std::uint8_t operation, std::uint16_t flags,
                                            std::uint16_t reserved, std::uint32_t transaction,
                                            std::string_view payload);

// A response fragment (class 2): at most 65535 payload bytes, 0x1000 set
// when 65536 or more remain.
Fragment dbcom_build_response(std::uint8_t operation, std::uint16_t flags, std::uint16_t reserved,
                              std::uint32_t transaction, std::string_view payload);

// Every fragment of a response, back to back: what a server queues on a
// stream connection. An empty payload gives one bare header.
Bytes encode_response(std::uint8_t operation, std::uint16_t flags, std::uint32_t transaction,
                      std::string_view payload);

// A view of one request message. Views point into the message bytes.
struct Section {
    std::uint8_t type = 0;
    std::string_view data;
};

struct RequestView {
    Header header;
    Section user;
    Section origin;
    std::uint8_t trailer_type = 0;    // class 4 only
    std::uint32_t trailer_value = 0;  // host copy of the 4 wire bytes, not byte-swapped
    std::string_view payload;
};

enum class ParseStatus {
    ok,
    not_request,  // class is neither 1 nor 4; only the header is filled
    malformed,    // too short, or a length runs past the bytes given
};

struct ParsedRequest {
    ParseStatus status = ParseStatus::malformed;
    RequestView view;
};

ParsedRequest dbcom_parse_request(ByteView message);

struct ResponseView {
    Header header;  // the class is left to the caller (the client does not test it)
    std::string_view payload;
};

// Empty when the message is shorter than its header says.
std::optional<ResponseView> dbcom_parse_response(ByteView message);

// Splits a byte stream into whole messages. Feed whatever arrived; next()
// yields each complete message (header and body) in order. A returned view
// stays valid until the next call to feed() or next().
class FrameDecoder {
public:
    void feed(ByteView bytes);
    std::optional<ByteView> next();
    std::size_t buffered() const { return buf_.size() - pos_; }

private:
    Bytes buf_;
    std::size_t pos_ = 0;
};

// A whole request after reassembly.
struct UserRecord {
    std::uint16_t type = 0;
    std::string data;  // the login name for type 1
};

struct Trailer {
    std::uint8_t type = 0;
    std::uint32_t value = 0;
};

struct Request {
    std::uint8_t msg_class = 0;
    std::uint8_t operation = 0;
    std::uint16_t flags = 0;  // of the first fragment, 0x1000 cleared
    std::uint32_t transaction = 0;
    std::optional<UserRecord> user;      // absent for a type-0 section
    std::optional<std::string> origin;   // dotted IPv4 text from a type 2 or 3 section
    std::optional<Trailer> trailer;      // class 4 with a non-zero trailer type
    std::string payload;                 // every piece, as sent (a final NUL included)

    // The payload text: it ends at the first NUL, which a client may send.
    std::string_view text() const;
};

// Gathers the fragments of one request. Continuation fragments must carry
// the same operation and transaction. A request larger than `max_payload` is
// refused as malformed rather than buffered without limit.
class RequestAssembler {
public:
    static constexpr std::size_t kDefaultMaxPayload = 16u << 20;

    enum class Status { incomplete, complete, malformed };

    explicit RequestAssembler(std::size_t max_payload = kDefaultMaxPayload)
        : max_payload_(max_payload)
    {
    }

    // One whole message (a frame from FrameDecoder, or one datagram).
    Status add(ByteView message);
    // The completed request; the assembler is then ready for the next one.
    Request take();

private:
    std::size_t max_payload_;
    bool started_ = false;
    Request cur_;
};

// Frame decoder and assembler for one stream connection.
class RequestDecoder {
public:
    explicit RequestDecoder(std::size_t max_payload = RequestAssembler::kDefaultMaxPayload)
        : assembler_(max_payload)
    {
    }

    void feed(ByteView bytes) { frames_.feed(bytes); }
    // The next complete request; empty when more bytes are needed or the
    // stream is malformed (then failed() is true and stays true).
    std::optional<Request> next();
    bool failed() const { return failed_; }

private:
    FrameDecoder frames_;
    RequestAssembler assembler_;
    bool failed_ = false;
};

inline ByteView as_bytes(std::string_view s)
{
    return {reinterpret_cast<const std::byte*>(s.data()), s.size()};
}

inline std::string_view as_text(ByteView b)
{
    return {reinterpret_cast<const char*>(b.data()), b.size()};
}

// ---- payload text ----

// A backslash before every space and newline; colons separate the parts of a
// name and a backslash is not doubled.
std::string escape_name(std::string_view name);
// A backslash before every space, newline, backslash and colon.
std::string escape_value(std::string_view value);
// The same, appended to `out`.
void append_escaped_name(std::string& out, std::string_view name);
void append_escaped_value(std::string& out, std::string_view value);

// One escaped "name value" line. An empty name or value is absent.
struct NameValue {
    std::optional<std::string> name;
    std::optional<std::string> value;
    // Offset just past the consumed line, or empty when the text ends there.
    std::optional<std::size_t> rest;
};

// The line ends at the first unescaped newline after the name; a line with no
// unescaped space has no value and its name runs on through newlines.
NameValue parse_namevalue(std::string_view text);
// The unescaped value of the first line; empty when there is none.
std::optional<std::string> unescape_namevalue_to_value(std::string_view text);
// The first line unescaped: name, one space, value, newline.
std::string namevalue_to_line(std::string_view text);

}  // namespace dbcom

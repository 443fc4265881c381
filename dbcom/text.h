// Small text utilities of the store library: a growable buffer with the
// device's growth steps, splitting and joining at a separator, lowering and
// searching in any case, the range-list reader, and writes of text to a descriptor. Value types only:
// nothing here hands out memory to free.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dbcom {

// A text that grows in the store's steps: 64 bytes at first, +64 when full,
// x4 when a formatted piece does not fit. The formatted appends keep it
// NUL-terminated; the byte appends do not need to (std::string is).
class Smartbuf {
public:
    Smartbuf() { data_.reserve(cap_); }

    void append(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void vappend(const char* fmt, va_list ap) __attribute__((format(printf, 2, 0)));
    void append_char(char c);
    void append_bytes(std::string_view bytes);
    void append(const Smartbuf& other);
    void prepend(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void vprepend(const char* fmt, va_list ap) __attribute__((format(printf, 2, 0)));
    void prepend_bytes(std::string_view bytes);
    void prepend(const Smartbuf& other);

    std::string_view view() const { return data_; }
    std::size_t size() const { return data_.size(); }
    std::size_t capacity() const { return cap_; }
    // The bytes, or empty when there are none (convert_smartbuf_to_buf).
    std::string release() &&;

private:
    void grow_to(std::size_t cap);
    std::string data_;
    std::size_t cap_ = 64;
};

// Pieces between every `sep`; empty pieces kept, a final piece always there.
std::vector<std::string> str_split(char sep, std::string_view text);
// Pieces joined by `sep`; with sep '\0' the first piece alone.
std::string str_join(char sep, const std::vector<std::string>& pieces);
std::string str_lower(std::string_view text);
// Whether `text` holds `part`, letters compared in any case.
bool contains_any_case(std::string_view text, std::string_view part);
// The first line of `text` (without its line end) that holds `part` in any
// case; nothing when no line does.
std::optional<std::string_view> first_line_containing(std::string_view text, std::string_view part);

// One item of a list such as "1,3-5, 7": the low and high bound (equal for a
// single number) and where the next item starts, empty at the end. A
// malformed item gives low = high = -1 and no next.
struct RangeItem {
    long low = -1;
    long high = -1;
    std::optional<std::size_t> next;
};
RangeItem parse_range(std::string_view text, std::size_t pos = 0);

// One character of UTF-8 text at `pos`: its code point and its length in
// bytes. Length 0 when the bytes there are not a well-formed character: a
// stray or missing continuation byte, an overlong form, a surrogate, or a
// code point beyond U+10FFFF.
struct Utf8Char {
    char32_t code = 0;
    std::size_t length = 0;
};
Utf8Char utf8_char(std::string_view text, std::size_t pos);
// Well-formed UTF-8 without control characters (C0, DEL, C1): what free-text
// values may hold.
bool utf8_printable(std::string_view text);
// The longest prefix of `text` of at most `limit` bytes that does not end
// inside a well-formed character.
std::string_view utf8_prefix(std::string_view text, std::size_t limit);

// Writes text to a descriptor (without NUL); the result of the write.
long fd_puts(int fd, std::string_view text);
long fd_printf(int fd, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

}  // namespace dbcom

// Taking command lines, stored values and command output apart, and the two
// reversible transformations free-text values go through on their way into
// the store and back (entity form and backslash escaping). Pure functions:
// no I/O, no allocation the caller must release.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace shell {

// Blank-separated tokens, counted from 1. Only the blank (32) separates; a
// leading run of blanks stands behind an empty first token.
int getnumberoftokens(std::string_view text);
std::optional<std::string> gettoken(std::string_view text, int index);
// From the start of token `index` to the end of the text, blanks kept.
std::optional<std::string> getspacedtoken(std::string_view text, int index);
// Offset of the separator that ends token index-1, where tokens are runs of
// characters other than ',', ' ' and '/'. Nothing for index < 2 or when the
// text ends before that separator.
std::optional<std::size_t> reachtoken(std::string_view text, int index);

// Field splitting: "." fields; ";" fields (the counter also counts ':');
// newline-separated lines. Empty fields count and keep their numbers.
int get_dot_tokens(std::string_view text);
std::optional<std::string> get_dot_token(std::string_view text, int index);
int get_colon_tokens(std::string_view text);
std::optional<std::string> get_colon_token(std::string_view text, int index);
int get_n_tokens(std::string_view text);
std::optional<std::string> get_n_token(std::string_view text, int index);

// The value of a strict unsigned decimal number, or -1.
int isint(std::string_view text);

// Entity form: "&" -> "&amp;", then blank, quotes, "<" and ">".
void encode_octetstring(std::string& buf);
void decode_octetstring(std::string& buf);
// Backslash before blank, newline, backslash and ':'.
std::string escape_valuestring(std::string_view text);
void unescape_octetstring(std::string& buf);

// In-place editing primitives on a growable buffer.
void strpull(std::string& s, std::size_t n);
void strpush(std::string& s, std::size_t n);
void strreplace(std::string& s, std::size_t pos, std::string_view replacement);

}  // namespace shell

namespace shell {

// The value in a store reply "key value\n": token 2 of its first line. The
// line end is not part of the value. Nothing when the reply has no value.
std::optional<std::string> reply_value(std::string_view reply);

}  // namespace shell

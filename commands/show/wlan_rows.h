// What the wireless displays share: stored codes turned back into the words
// the configuration commands take, one iterate of a store record split into
// its entries, and the row printers. Stored values are untrusted text: they
// are looked up and printed, never used in a path or a command line.
#pragma once

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace commands::wlan {

struct Code {
    std::string_view code;  // as stored
    std::string_view word;  // as shown
};

// The word of `code`; empty when the table does not list it.
inline std::string_view word_of(std::string_view code, std::span<const Code> codes)
{
    for (const Code& c : codes)
        if (c.code == code)
            return c.word;
    return {};
}

inline constexpr Code kDisabledEnabled[] = {{"0", "disabled"}, {"1", "enabled"}};
inline constexpr Code kEncryptionWords[] = {
    {"0", "none"}, {"1", "wep"}, {"2", "tkip"}, {"4", "aes"}, {"6", "tkipORaes"}};

// One entry of an iterate reply: token 1 and token 2 of its line, the value
// still escaped as on the wire.
struct Entry {
    std::string key;
    std::string value;
};

// Iterates `record` (argument 4) on the shell's store handle. Nothing, with
// the error text in `err` ("0" when the call failed without one), when the
// call fails. Empty lines (a final line end) are no entries.
std::optional<std::vector<Entry>> list_entries(std::string_view record, std::string& err);

// Writes text as it is (no format interpretation).
inline void put(std::FILE* out, std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), out);
}

// One asterisk per character: a secret shows only its length.
inline void put_stars(std::FILE* out, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        std::fputc('*', out);
}

}  // namespace commands::wlan

// What the wireless displays share: stored codes turned back into the words
// the configuration commands take, and the row printers. Stored values are untrusted text: they
// are looked up and printed, never used in a path or a command line.
#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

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

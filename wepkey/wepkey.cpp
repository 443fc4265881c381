// WEP key generation. The pass phrase stops at its first NUL byte, as the
// stored text does.
#include "wepkey.h"

#include <md5.h>

namespace wepkey {
namespace {

std::string_view until_nul(std::string_view s)
{
    // With no NUL, find returns npos and substr keeps the whole view.
    return s.substr(0, s.find('\0'));
}

// MD5 of the pass phrase repeated end to end over 64 bytes (64 zeros when empty).
std::array<std::uint8_t, 16> digest64(std::string_view passphrase)
{
    passphrase = until_nul(passphrase);
    std::array<std::uint8_t, 64> block{};
    // An empty phrase skips the loop, which also avoids i % 0. For example, "abc" fills the block
    // with 21 copies of "abc" followed by a final "a".
    if (!passphrase.empty())
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<std::uint8_t>(passphrase[i % passphrase.size()]);
    std::array<std::uint8_t, 16> md{};
    MD5_CTX ctx;
    MD5Init(&ctx);
    MD5Update(&ctx, block.data(), block.size());
    MD5Final(md.data(), &ctx);
    return md;
}

void keygen_md5(std::string_view passphrase, KeyBytes& out, std::size_t keylen)
{
    auto md = digest64(passphrase);
    // Zeroing first makes bytes from keylen up to 19 zero, so all 20 bytes are set.
    out.fill(0);
    for (std::size_t i = 0; i < keylen; ++i)
        out[i] = md[i];
}

}  // namespace

void wep_keygen64_fill(std::uint32_t seed, KeyBytes& out)
{
    for (auto& b : out) {
        seed = seed * 214013u + 2531011u;  // modulo 2^32 by unsigned wrap-around
        // Each output byte is bits 16..23 of the new state.
        b = static_cast<std::uint8_t>((seed >> 16) & 0xFF);
    }
}

void wep_keygen64(std::string_view passphrase, KeyBytes& out)
{
    passphrase = until_nul(passphrase);
    // An empty phrase leaves the seed at 0.
    std::uint32_t seed = 0;
    for (std::size_t i = 0; i < passphrase.size(); ++i) {
        // Bytes are signed: 0x80 and above sign-extend over the higher bytes.
        auto widened = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(passphrase[i])));
        // Shifts cycle through 0, 8, 16 and 24, so byte 4 lands on byte 0's lane. Carries in
        // multiplication and addition only move upward, so bits 24..31, which bytes 3, 7 and so on
        // fill, never reach bits 16..23 of any later state. A byte of 0xff at i=0 widens to
        // 0xffffffff and flips every bit of the seed.
        seed ^= widened << (8 * (i % 4));
    }
    wep_keygen64_fill(seed, out);
}

void wep_keygen128(std::string_view passphrase, KeyBytes& out) { keygen_md5(passphrase, out, 13); }
void wep_keygen152(std::string_view passphrase, KeyBytes& out) { keygen_md5(passphrase, out, 16); }

std::string hex(std::span<const std::uint8_t> bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string s;
    s.reserve(bytes.size() * 2);
    for (auto b : bytes) {
        // High nibble first, so the byte 0x1c becomes "1c".
        s.push_back(digits[b >> 4]);
        s.push_back(digits[b & 0xF]);
    }
    return s;
}

std::optional<std::array<std::string, 4>> wepkeygen(std::string_view keytype, std::string_view passphrase)
{
    KeyBytes out{};
    if (keytype == "64") {
        wep_keygen64(passphrase, out);
        std::span<const std::uint8_t> b(out);
        // Four consecutive 5-byte slices cover all 20 bytes.
        return std::array<std::string, 4>{hex(b.subspan(0, 5)), hex(b.subspan(5, 5)), hex(b.subspan(10, 5)),
                                          hex(b.subspan(15, 5))};
    }
    std::size_t len = 0;
    if (keytype == "128") {
        wep_keygen128(passphrase, out);
        len = 13;
    } else if (keytype == "152") {
        wep_keygen152(passphrase, out);
        len = 16;
    } else {
        return std::nullopt;
    }
    // 13 bytes give 26 digits and 16 bytes give 32; the zero bytes after them are left out.
    std::string key = hex(std::span<const std::uint8_t>(out).subspan(0, len));
    return std::array<std::string, 4>{key, key, key, key};
}

std::optional<std::string> wdswepkeygen(std::string_view keytype, std::string_view passphrase)
{
    auto keys = wepkeygen(keytype, passphrase);
    if (!keys)
        return std::nullopt;
    // For "64" this is the slice of bytes 0..4; for the other types it is the one repeated key.
    return (*keys)[0];
}

}  // namespace wepkey

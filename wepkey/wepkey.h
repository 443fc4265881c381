// Pass-phrase to WEP key generators. Pure functions: no state between calls,
// no output, no failure. Every generator fills all 20 bytes of its output.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wepkey {

using KeyBytes = std::array<std::uint8_t, 20>;

// Four 5-byte keys from a seed folded out of the pass phrase.
void wep_keygen64(std::string_view passphrase, KeyBytes& out);
// The 20 bytes of the linear congruential fill from `seed`.
void wep_keygen64_fill(std::uint32_t seed, KeyBytes& out);
// Bytes 0..12 (128) or 0..15 (152): the MD5 of the pass phrase repeated to 64 bytes.
void wep_keygen128(std::string_view passphrase, KeyBytes& out);
void wep_keygen152(std::string_view passphrase, KeyBytes& out);

// Lower-case hex, two digits a byte.
std::string hex(std::span<const std::uint8_t> bytes);

// The key strings of a key type ("64", "128", "152"): four keys for the
// security and station profiles (the one key of 128 and 152 repeated), or
// nothing for any other type.
std::optional<std::array<std::string, 4>> wepkeygen(std::string_view keytype, std::string_view passphrase);
// The one key of a wireless-bridge profile, or nothing for another type.
std::optional<std::string> wdswepkeygen(std::string_view keytype, std::string_view passphrase);

}  // namespace wepkey

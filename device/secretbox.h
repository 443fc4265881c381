// The device's secret encryption: deterministic authenticated encryption
// (AES-256-SIV) under a random per-device key, written in an 85-character
// text alphabet that holds no blank, newline, backslash, colon, ";", "%",
// "&", quotes or angle brackets, so that the text survives the store's
// escaping, the entity form and the shell's token splitting unchanged.
//
// Size: 16 bytes of synthetic IV, then the ciphertext of a marker byte and
// the secret, 5 characters per 4 bytes: a 762-byte secret becomes 974
// characters (under the 1023 the shell keeps), an 8-character password 32
// (under the 33 its factory restore accepts). The synthetic IV makes equal secrets encrypt alike; in exchange
// there is no nonce to store.
//
// Trust boundary: text handed to `open_secret` is untrusted; anything that
// `seal_secret` did not produce under this key is refused, never half-read.
// The key never leaves this module's callers; nothing here prints or logs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lx {

inline constexpr std::size_t kKeyBytes = 64;
inline constexpr std::size_t kMaxSealedText = 1023;

// The key file: exactly 64 bytes, readable by its owner only; empty when it
// is missing, of another size, or open to group or others.
std::optional<std::string> load_key(const std::string& path);
// Creates a new random key file with mode 0600; false when it exists or
// cannot be written.
bool create_key(const std::string& path);

// Empty when the result would not fit in kMaxSealedText characters.
std::optional<std::string> seal_secret(std::string_view key, std::string_view plain);
// Empty unless `text` is exactly what seal_secret gave under this key.
std::optional<std::string> open_secret(std::string_view key, std::string_view text);

// For a program whose only use of libcrypto is this module: the library
// starts without the system's crypto configuration, its error texts and its
// tables of every algorithm's names, none of which sealing reads. Called
// before anything else of this module.
void start_crypto_for_secrets_only();

// Random text of letters and digits, for factory secrets.
std::string random_alnum(std::size_t n);
// Random bytes; false when the system's generator fails.
bool random_bytes(void* out, std::size_t n);

}  // namespace lx

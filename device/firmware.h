// Signed firmware images. An image is a text header, the payload, and an
// Ed25519 signature over both:
//
//   "LXFW2\n" "product P\n" "version V\n" "size N\n" "sha256 HEX\n" "\n"
//   payload (N bytes)  signature (64 bytes)
//
// where HEX is the lower-case SHA-256 of the payload. The device trusts the
// public key at etc/firmware.pub; the vendor keeps the private key.
#pragma once

#include <openssl/evp.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace lx {

inline constexpr std::size_t kMaxImageBytes = 32 << 20;

struct PkeyDeleter {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyDeleter>;

// A fresh Ed25519 key pair.
Pkey generate_key();
// PEM files: the private key owner-only, the public key readable.
bool write_private_key(const EVP_PKEY& key, const std::string& path);
bool write_public_key(const EVP_PKEY& key, const std::string& path);
// Ed25519 keys from PEM files; empty when unreadable or of another kind.
Pkey read_private_key(const std::string& path);
Pkey read_public_key(const std::string& path);

struct FirmwareInfo {
    std::string product, version;
};

// A product or version word: what device-info can hold as it stands.
bool plain_word(std::string_view w);

// The signed image; nothing when signing fails or a word is not plain.
std::optional<std::string> make_image(std::string_view product, std::string_view version, std::string_view payload,
                                      const EVP_PKEY& key);

// The image's product and version, or nothing with the reason in `why`:
// out of form, truncated, unsigned, a signature that does not verify under
// `trusted`, a payload of another length or digest, another product.
std::optional<FirmwareInfo> check_image(std::string_view image, std::string_view product, const EVP_PKEY& trusted,
                                        std::string& why);

// The product identifier of this device (dev/mtd1); empty when unreadable.
std::string device_product();

// Verifies the image against this device's product and trusted key and
// installs it: the image becomes dev/mtd2 and its version the firmware
// version in etc/device-info, which the daemon publishes from the next
// reboot. The installed version, or nothing with the reason in `why`.
std::optional<std::string> install_image(std::string_view image, std::string& why);

}  // namespace lx

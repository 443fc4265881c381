// Signed firmware images; see firmware.h.
#include "firmware.h"

#include <openssl/pem.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <sstream>

#include "device_root.h"
#include "files.h"

namespace lx {

namespace {

// An image that starts with "LXFW1" instead is refused as unsigned rather than as not being a
// firmware image.
constexpr std::string_view kMagic = "LXFW2\n";
// Ed25519 signatures are 64 bytes; make_image and check_image both require exactly this length, at
// the very end of the image.
constexpr std::size_t kSigBytes = 64;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

struct MdCtxDeleter {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxDeleter>;

// Lower-case hex, two characters per byte, high nibble first: byte 0xa7 gives "a7". A failed
// digest returns "", which never equals a header digest, because header_field requires at least
// one character after the name.
std::string sha256_hex(std::string_view data)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(data.data(), data.size(), md, &len, EVP_sha256(), nullptr) != 1)
        return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < len; ++i) {
        out += kHex[md[i] >> 4];
        out += kHex[md[i] & 15];
    }
    return out;
}

bool is_ed25519(const EVP_PKEY* k)
{
    return k && EVP_PKEY_get_id(k) == EVP_PKEY_ED25519;
}

// The value of header line "name value", advancing `rest` past it.
std::optional<std::string> header_field(std::string_view& rest, std::string_view name)
{
    // `rest` advances past the line even when the name does not match, so the four calls in
    // check_image consume exactly four lines in a fixed order. "size 12" with name "size" yields
    // "12"; "size" alone, "size " and "sizes 12" all fail.
    const auto nl = rest.find('\n');
    if (nl == std::string_view::npos)
        return std::nullopt;
    std::string_view line = rest.substr(0, nl);
    rest.remove_prefix(nl + 1);
    if (line.size() <= name.size() || line.substr(0, name.size()) != name || line[name.size()] != ' ')
        return std::nullopt;
    return std::string(line.substr(name.size() + 1));
}

bool write_pem(const std::string& path, unsigned mode, const std::function<int(std::FILE*)>& write)
{
    // The PEM is written to path.new and renamed over `path`, so a reader sees either the old file
    // or the complete new one. "wx" refuses an existing file, hence the remove first; the mode is
    // set before any key bytes go in. PEM writers return 1 on success.
    const std::string tmp = path + ".new";
    std::remove(tmp.c_str());
    File f(std::fopen(tmp.c_str(), "wx"));
    if (!f || ::chmod(tmp.c_str(), mode) != 0 || write(f.get()) != 1 || std::fflush(f.get()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    f.reset();
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

}  // namespace

Pkey generate_key()
{
    return Pkey(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
}

bool write_private_key(const EVP_PKEY& key, const std::string& path)
{
    return write_pem(path, 0600, [&](std::FILE* f) {
        return PEM_write_PrivateKey(f, &key, nullptr, nullptr, 0, nullptr, nullptr);
    });
}

bool write_public_key(const EVP_PKEY& key, const std::string& path)
{
    return write_pem(path, 0644, [&](std::FILE* f) { return PEM_write_PUBKEY(f, &key); });
}

Pkey read_private_key(const std::string& path)
{
    File f(std::fopen(path.c_str(), "r"));
    Pkey k(f ? PEM_read_PrivateKey(f.get(), nullptr, nullptr, nullptr) : nullptr);
    // The key is handed out only when it is Ed25519; any other kind is freed here, and the caller
    // gets an empty Pkey.
    return is_ed25519(k.get()) ? std::move(k) : Pkey();
}

Pkey read_public_key(const std::string& path)
{
    File f(std::fopen(path.c_str(), "r"));
    Pkey k(f ? PEM_read_PUBKEY(f.get(), nullptr, nullptr, nullptr) : nullptr);
    return is_ed25519(k.get()) ? std::move(k) : Pkey();
}

// 1 to 32 letters, digits, '.', '-' or '_': no space or newline can split a header line or the
// device-info line. "1.2.3" passes; "1.2 beta" does not.
bool plain_word(std::string_view w)
{
    if (w.empty() || w.size() > 32)
        return false;
    for (char c : w)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
              c == '_'))
            return false;
    return true;
}

std::optional<std::string> make_image(std::string_view product, std::string_view version, std::string_view payload,
                                      const EVP_PKEY& key)
{
    if (!plain_word(product) || !plain_word(version) || !is_ed25519(&key))
        return std::nullopt;
    // The header fields come in the order check_image reads them, and a blank line ends the
    // header. The signature covers the header and the payload together, so no header field can be
    // changed without breaking it.
    std::string image = std::string(kMagic) + "product " + std::string(product) + "\nversion " + std::string(version) +
                        "\nsize " + std::to_string(payload.size()) + "\nsha256 " + sha256_hex(payload) + "\n\n";
    image += payload;
    MdCtx ctx(EVP_MD_CTX_new());
    unsigned char sig[kSigBytes];
    std::size_t sig_len = sizeof sig;
    // Ed25519 signs in one shot with no separate digest, hence the null digest argument;
    // const_cast is needed because OpenSSL takes a non-const key.
    if (!ctx ||
        EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, const_cast<EVP_PKEY*>(&key)) != 1 ||
        EVP_DigestSign(ctx.get(), sig, &sig_len, reinterpret_cast<const unsigned char*>(image.data()),
                       image.size()) != 1 ||
        sig_len != kSigBytes)
        return std::nullopt;
    image.append(reinterpret_cast<const char*>(sig), sig_len);
    return image;
}

std::optional<FirmwareInfo> check_image(std::string_view image, std::string_view product, const EVP_PKEY& trusted,
                                        std::string& why)
{
    std::string_view rest = image;
    if (rest.substr(0, kMagic.size()) != kMagic) {
        why = rest.substr(0, 5) == "LXFW1" ? "image refused: not signed" : "image refused: not a firmware image";
        return std::nullopt;
    }
    rest.remove_prefix(kMagic.size());
    auto prod = header_field(rest, "product");
    auto version = header_field(rest, "version");
    auto size = header_field(rest, "size");
    auto digest = header_field(rest, "sha256");
    // At most 9 digits and nothing but digits keeps stoul from throwing or overflowing: the
    // largest value is 999,999,999. front() must be the newline of the blank line that ends the
    // header.
    if (!prod || !version || !size || !digest || rest.empty() || rest.front() != '\n' || !plain_word(*prod) ||
        !plain_word(*version) || size->empty() || size->size() > 9 ||
        size->find_first_not_of("0123456789") != std::string::npos) {
        why = "image refused: damaged header";
        return std::nullopt;
    }
    rest.remove_prefix(1);
    const std::size_t n = std::stoul(*size);
    // `rest` should be the payload plus the signature. With size 100: 90 bytes is truncated, 100
    // is unsigned, 164 passes, and 150 or 200 do not match the header.
    if (rest.size() < n) {
        why = "image refused: truncated";
        return std::nullopt;
    }
    if (rest.size() == n) {
        why = "image refused: not signed";
        return std::nullopt;
    }
    if (rest.size() != n + kSigBytes) {
        why = "image refused: its length does not match its header";
        return std::nullopt;
    }
    // Everything except the last 64 bytes, that is the header and the payload, exactly as
    // make_image signed them.
    const std::string_view signed_part = image.substr(0, image.size() - kSigBytes);
    const std::string_view sig = image.substr(image.size() - kSigBytes);
    MdCtx ctx(EVP_MD_CTX_new());
    if (!is_ed25519(&trusted) || !ctx ||
        EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, const_cast<EVP_PKEY*>(&trusted)) != 1 ||
        EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(sig.data()), sig.size(),
                         reinterpret_cast<const unsigned char*>(signed_part.data()), signed_part.size()) != 1) {
        why = "image refused: bad signature";
        return std::nullopt;
    }
    // The digest is compared only after the signature has verified, over the first n bytes after
    // the header.
    if (sha256_hex(rest.substr(0, n)) != *digest) {
        why = "image refused: payload does not match its digest";
        return std::nullopt;
    }
    // The product is compared last, so a correctly signed image for another device is refused with
    // its own product name in `why`.
    if (*prod != product) {
        why = "image refused: made for product " + *prod + ", this device is " + std::string(product);
        return std::nullopt;
    }
    return FirmwareInfo{*prod, *version};
}

std::string device_product()
{
    // The third whitespace-separated field of the first line that contains "productid"; empty when
    // no such line exists or the line has fewer fields.
    std::istringstream lines(read_file(device_path("/dev/mtd1")).value_or(""));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find("productid") == std::string::npos)
            continue;
        std::istringstream fields(line);
        std::string a, b, c;
        fields >> a >> b >> c;
        return c;
    }
    return {};
}

std::optional<std::string> install_image(std::string_view image, std::string& why)
{
    const std::string product = device_product();
    if (product.empty()) {
        why = "the device's product identifier is unreadable";
        return std::nullopt;
    }
    const Pkey trusted = read_public_key(device_path("/etc/firmware.pub"));
    if (!trusted) {
        why = "the device has no firmware key (etc/firmware.pub)";
        return std::nullopt;
    }
    auto info = check_image(image, product, *trusted, why);
    if (!info)
        return std::nullopt;
    // The whole image, header and signature included, is written to dev/mtd2.
    if (!write_file_atomic(device_path("/dev/mtd2"), image, 0600)) {
        why = "cannot write the firmware partition";
        return std::nullopt;
    }
    const std::string facts_path = device_path("/etc/device-info");
    std::istringstream lines(read_file(facts_path).value_or(""));
    std::string line, facts;
    constexpr std::string_view kVersionKey = "system:monitor:sysVersion ";
    // Every line that starts with the version key is dropped, duplicates too, and the others are
    // kept, so the new version line appears once, at the end.
    while (std::getline(lines, line))
        if (line.rfind(kVersionKey, 0) != 0)
            facts += line + "\n";
    facts += std::string(kVersionKey) + info->version + "\n";
    // The image is already written by this point, so a failure here leaves the new image in place
    // with the old version recorded.
    if (!write_file_atomic(facts_path, facts, 0644)) {
        why = "cannot record the firmware version";
        return std::nullopt;
    }
    return info->version;
}

}  // namespace lx

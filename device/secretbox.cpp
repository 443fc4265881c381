// AES-256-SIV through libcrypto, and the 85-character text form.
#include "secretbox.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>

#include "fd.h"

namespace lx {

namespace {

// Length of the SIV tag. The sealed bytes are this tag followed by the ciphertext.
constexpr std::size_t kTag = 16;
// Put before every plaintext when sealing; open_secret requires it and strips it.
constexpr char kMarker = '\x01';
// Bound to this use: a sealed secret cannot be replayed as another format.
constexpr std::string_view kContext = "lumbrix-secret-v1";

// Printable ASCII without \ : ; % & ' " < > and blank: 85 characters.
constexpr std::string_view kAlphabet =
    "!#$()*+,-./0123456789=?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[]^_`abcdefghijklmnopqrstuvwxyz{|}~";
// Every base-85 digit 0..84 must have a character, or encode85 would index past the alphabet.
static_assert(kAlphabet.size() == 85);

// Built at compile time: -1 for any byte outside the alphabet, else the byte's digit value.
constexpr std::array<int, 256> decode_table()
{
    std::array<int, 256> t{};
    for (int& v : t)
        v = -1;
    for (std::size_t i = 0; i < kAlphabet.size(); ++i)
        t[static_cast<unsigned char>(kAlphabet[i])] = int(i);
    return t;
}
constexpr auto kDecode = decode_table();

// 4 bytes become 5 characters, big-endian; a final group of k bytes (1..3)
// becomes k + 1 characters.
std::string encode85(std::string_view in)
{
    std::string out;
    out.reserve((in.size() + 3) / 4 * 5);
    for (std::size_t i = 0; i < in.size(); i += 4) {
        // k is 4 except in a final short group, where it is 1 to 3.
        const std::size_t k = std::min<std::size_t>(4, in.size() - i);
        std::uint32_t v = 0;
        // A short group is padded with zero bytes to a full 32-bit value. For example, the lone
        // byte 0x41 gives v = 0x41000000.
        for (std::size_t j = 0; j < 4; ++j)
            v = (v << 8) | (j < k ? static_cast<unsigned char>(in[i + j]) : 0u);
        char group[5];
        // Five digits, most significant first. Keeping only the first k + 1 is enough to recover
        // the k leading bytes.
        for (int j = 4; j >= 0; --j) {
            group[j] = kAlphabet[v % 85];
            v /= 85;
        }
        out.append(group, k + 1);
    }
    return out;
}

std::optional<std::string> decode85(std::string_view in)
{
    // encode85 never ends on a lone character: a final group has 2 to 5. A length of 6, for
    // example, is refused.
    if (in.size() % 5 == 1)
        return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < in.size(); i += 5) {
        const std::size_t n = std::min<std::size_t>(5, in.size() - i);
        std::uint64_t v = 0;
        for (std::size_t j = 0; j < 5; ++j) {
            int d = j < n ? kDecode[static_cast<unsigned char>(in[i + j])] : 84;  // pad with the top digit
            if (d < 0)
                return std::nullopt;
            v = v * 85 + unsigned(d);
        }
        // 85^5 is larger than 2^32, so a five-digit group can name a value no four bytes encode.
        if (v > 0xffffffffULL)
            return std::nullopt;
        // A group of n characters gives n - 1 bytes, taken from the top. A full group gives 4 and
        // a 3-character tail gives 2.
        for (std::size_t j = 0; j < n - 1; ++j)
            out += char((v >> (24 - 8 * j)) & 0xff);
    }
    // Only the canonical text of these bytes is accepted.
    if (encode85(out) != in)
        return std::nullopt;
    return out;
}

// Deleters, so the context and the fetched cipher are freed on every return path of siv.
struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
struct CipherFree {
    void operator()(EVP_CIPHER* c) const { EVP_CIPHER_free(c); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;
using Cipher = std::unique_ptr<EVP_CIPHER, CipherFree>;

const unsigned char* u8(std::string_view s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}

// One SIV operation; `tag` is read (decrypt) or written (encrypt).
bool siv(bool enc, std::string_view key, std::string_view in, std::string& out, unsigned char* tag)
{
    // Any key not exactly kKeyBytes long fails here, before any OpenSSL call.
    if (key.size() != kKeyBytes)
        return false;
    Cipher cipher(EVP_CIPHER_fetch(nullptr, "AES-256-SIV", nullptr));
    Ctx ctx(EVP_CIPHER_CTX_new());
    if (!cipher || !ctx || EVP_CipherInit_ex2(ctx.get(), cipher.get(), u8(key), nullptr, enc ? 1 : 0, nullptr) != 1)
        return false;
    // When decrypting, the expected tag is set before any data, so the final step can check it.
    if (!enc && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_SET_TAG, int(kTag), tag) != 1)
        return false;
    int len = 0;
    // A null output pointer makes this update associated data. kContext is authenticated but not
    // stored in the sealed text.
    if (EVP_CipherUpdate(ctx.get(), nullptr, &len, u8(kContext), int(kContext.size())) != 1)
        return false;
    // The buffer gets 16 bytes of room beyond the input for what update and final write.
    out.assign(in.size() + 16, '\0');
    // SIV takes the whole message in one update; an empty one still needs it.
    if (EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &len, u8(in), int(in.size())) != 1)
        return false;
    int fin = 0;
    // When decrypting, this fails on a tag that does not match the key, context and ciphertext.
    if (EVP_CipherFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + len, &fin) != 1)
        return false;
    out.resize(std::size_t(len + fin));
    // When encrypting, the tag exists only after the final step, so it is read out last.
    return !enc || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_GET_TAG, int(kTag), tag) == 1;
}

}  // namespace

// Starts libcrypto without its configuration file, error strings or bulk cipher and digest tables.
// siv fetches its one cipher by name.
void start_crypto_for_secrets_only()
{
    OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_LOAD_CRYPTO_STRINGS |
                            OPENSSL_INIT_NO_ADD_ALL_CIPHERS | OPENSSL_INIT_NO_ADD_ALL_DIGESTS,
                        nullptr);
}

// Refuses a symlink, a non-regular file, a file with any group or other permission bit, and any
// size but kKeyBytes. Reads are retried on EINTR, and an early end of file yields nothing.
std::optional<std::string> load_key(const std::string& path)
{
    dbcom::Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 077) != 0 ||
        st.st_size != off_t(kKeyBytes))
        return std::nullopt;
    std::string key(kKeyBytes, '\0');
    std::size_t got = 0;
    while (got < key.size()) {
        ssize_t n = ::read(fd.get(), key.data() + got, key.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::nullopt;
        got += std::size_t(n);
    }
    return key;
}

bool random_bytes(void* out, std::size_t n)
{
    return RAND_bytes(static_cast<unsigned char*>(out), int(n)) == 1;
}

// O_EXCL makes this fail when the file exists, so a key already on disk is never replaced. A
// failed write or fsync removes the new file.
bool create_key(const std::string& path)
{
    std::string key(kKeyBytes, '\0');
    if (!random_bytes(key.data(), key.size()))
        return false;
    dbcom::Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd)
        return false;
    bool ok = ::write(fd.get(), key.data(), key.size()) == ssize_t(key.size()) && ::fsync(fd.get()) == 0;
    if (!ok)
        ::unlink(path.c_str());
    return ok;
}

std::optional<std::string> seal_secret(std::string_view key, std::string_view plain)
{
    // Reject early what could not fit: 5 characters per 4 bytes.
    if ((kTag + 1 + plain.size()) * 5 / 4 + 1 > kMaxSealedText)
        return std::nullopt;
    unsigned char tag[kTag];
    std::string ct;
    // SIV cannot seal an empty message: a leading marker byte keeps every
    // message non-empty.
    if (!siv(true, key, std::string(1, kMarker) + std::string(plain), ct, tag))
        return std::nullopt;
    // SIV ciphertext is as long as its message. For an 8-character password, 16 + 1 + 8 = 25 bytes
    // become 32 characters, matching the early bound of 125 / 4 + 1.
    std::string text = encode85(std::string(reinterpret_cast<char*>(tag), kTag) + ct);
    if (text.size() > kMaxSealedText)
        return std::nullopt;
    return text;
}

std::optional<std::string> open_secret(std::string_view key, std::string_view text)
{
    // Oversized text is refused before decoding; decode85 also refuses any non-canonical form.
    if (text.size() > kMaxSealedText)
        return std::nullopt;
    auto raw = decode85(text);
    // Fewer bytes than a tag cannot be a sealed secret.
    if (!raw || raw->size() < kTag)
        return std::nullopt;
    unsigned char tag[kTag];
    std::copy(raw->begin(), raw->begin() + kTag, tag);
    std::string plain;
    // A message that opens but lacks the leading marker is refused like a wrong key.
    if (!siv(false, key, std::string_view(*raw).substr(kTag), plain, tag) || plain.empty() || plain[0] != kMarker)
        return std::nullopt;
    return plain.substr(1);
}

// kChars holds 57 characters. Bytes 228 to 255 are drawn again, since 256 / 57 * 57 = 228.
std::string random_alnum(std::size_t n)
{
    static constexpr std::string_view kChars = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    std::string out;
    while (out.size() < n) {
        unsigned char b = 0;
        // If the random source fails, the result is an empty string rather than a short one.
        if (!random_bytes(&b, 1))
            return {};
        // Rejection keeps every character equally likely.
        if (b < 256 / kChars.size() * kChars.size())
            out += kChars[b % kChars.size()];
    }
    return out;
}

}  // namespace lx

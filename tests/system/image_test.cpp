// The firmware image check: what an unsigned, forged, damaged, truncated or
// foreign image looks like, one row per way an image can go wrong.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "firmware.h"

namespace {

const std::string kPayload = std::string("kernel and root file system\n") + std::string(300, '\x5a') + '\0' + "tail";

struct Keys {
    lx::Pkey vendor = lx::generate_key(), other = lx::generate_key();
};

const Keys& keys()
{
    static const Keys k;
    return k;
}

std::string image(std::string_view product, std::string_view version, std::string_view payload,
                  const EVP_PKEY& key = *keys().vendor)
{
    return lx::make_image(product, version, payload, key).value();
}

std::string replace_first(std::string s, const std::string& from, const std::string& to)
{
    s.replace(s.find(from), from.size(), to);
    return s;
}

// The image with its signature taken off, altered by `edit` and signed
// again with the vendor's key: what only the vendor could make.
std::function<std::string(std::string)> resigned(std::function<std::string(std::string)> edit)
{
    return [edit](std::string s) {
        s = edit(s.substr(0, s.size() - 64));
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        unsigned char sig[64];
        std::size_t len = sizeof sig;
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, keys().vendor.get());
        EVP_DigestSign(ctx, sig, &len, reinterpret_cast<const unsigned char*>(s.data()), s.size());
        EVP_MD_CTX_free(ctx);
        return s + std::string(reinterpret_cast<const char*>(sig), len);
    };
}

}  // namespace

TEST(FirmwareImage, OnlyAWholeSignedImageForThisProductPasses)
{
    const std::string good = image("LX2400", "V1.5.0", kPayload);
    struct Case {
        const char* why;
        std::function<std::string(std::string)> damage;  // the image as fetched
        const char* refused;                             // the reason's text; none: accepted
    };
    const auto same = [](std::string s) { return s; };
    const Case cases[] = {
        {"as made", same, nullptr},
        {"empty payload is still an image", [](std::string) { return image("LX2400", "V2", ""); }, nullptr},
        {"signature taken off", [](std::string s) { return s.substr(0, s.size() - 64); }, "not signed"},
        {"signed by another key", [](std::string) { return image("LX2400", "V1.5.0", kPayload, *keys().other); },
         "bad signature"},
        {"one payload bit flipped", [](std::string s) { return replace_first(s, "tail", "tain"); }, "bad signature"},
        {"version raised after signing", [](std::string s) { return replace_first(s, "V1.5.0", "V9.5.0"); },
         "bad signature"},
        {"a signature byte flipped",
         [](std::string s) {
             s.back() ^= 0x01;
             return s;
         },
         "bad signature"},
        {"cut inside the payload", [](std::string s) { return s.substr(0, s.size() - 80); }, "truncated"},
        {"cut inside the signature", [](std::string s) { return s.substr(0, s.size() - 1); }, "length"},
        {"a byte appended", [](std::string s) { return s + "x"; }, "length"},
        {"cut inside the header", [](std::string s) { return s.substr(0, 20); }, "damaged header"},
        {"another product", [](std::string) { return image("LX5800", "V1.5.0", kPayload); }, "product LX5800"},
        {"signed, but the digest is not the payload's",
         resigned([](std::string s) { return replace_first(s, "sha256 ", "sha256 0"); }), "digest"},
        {"signed, but the size is not the payload's",
         resigned([](std::string s) { return replace_first(s, "size 333", "size 332"); }), "length"},
        {"the older unsigned format", [](std::string s) { return replace_first(s, "LXFW2", "LXFW1"); },
         "not signed"},
        {"not an image at all", [](std::string) { return std::string("<html>404</html>\n"); }, "not a firmware"},
        {"empty download", [](std::string) { return std::string(); }, "not a firmware"},
        {"header fields out of order",
         [](std::string s) {
             return replace_first(s, "product LX2400\nversion V1.5.0", "version V1.5.0\nproduct LX2400");
         },
         "damaged header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::string why;
        const auto info = lx::check_image(c.damage(good), "LX2400", *keys().vendor, why);
        EXPECT_EQ(info.has_value(), c.refused == nullptr) << why;
        if (c.refused) {
            EXPECT_NE(why.find(c.refused), std::string::npos) << why;
        }
    }
    std::string why;
    const auto info = lx::check_image(good, "LX2400", *keys().vendor, why);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->product, "LX2400");
    EXPECT_EQ(info->version, "V1.5.0");
}

TEST(FirmwareImage, WordsThatDeviceInfoCannotHoldAreNotSigned)
{
    for (const std::string version : {"V1 5", "", "V1\n", "V1:5", "v23456789012345678901234567890123"}) {
        SCOPED_TRACE(version);
        EXPECT_FALSE(lx::make_image("LX2400", version, "x", *keys().vendor));
    }
}

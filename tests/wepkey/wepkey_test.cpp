// WEP key generators: reference vectors, the block fill, sign extension and
// the key strings handed to the profile commands.
#include <gtest/gtest.h>

#include "wepkey.h"

using namespace wepkey;

namespace {
// Returns all 20 output bytes as 40 hex digits, so every byte the generator writes, or fails to
// write, is compared.
std::string all20(void (*gen)(std::string_view, KeyBytes&), std::string_view p)
{
    KeyBytes out;
    out.fill(0xAA);  // nothing may be left over from before
    gen(p, out);
    return hex(out);
}
}  // namespace

TEST(WepKey, ReferenceVectors)
{
    // k64 is the 20-byte fill; k128 is the full 16-byte MD5, from which the 128 and 152
    // expectations are cut.
    struct { std::string phrase; const char* k64; const char* k128; } cases[] = {
        {"", "2627f6859715ad1dd294ddc476193931f1adb558", "3b5d3c7d207e37dceeedd301e35e2e58"},
        {"secret", "c95b535adf0e1bdceda49e9876b5339650aac1cc", "1c7f31dd263f6c0cc8f5eec18ecddcfd"},
        {"\x80" "abc", "e716946c9bd9eac8aa7dcdf6dbfc5974426a687e", "954a06e83bb13762c6f8e1fe043c2fc0"},
        {"a", "63cace42d9f201f42a09d275059af9b4721c60fd", "014842d480b571495a4a0363793f7367"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.phrase);
        EXPECT_EQ(all20(wep_keygen64, c.phrase), c.k64);
        std::string md = c.k128;
        // The 128 key is bytes 0..12 (26 digits), followed by 7 zero bytes (14 zeros); the 152 key
        // is all 16 bytes followed by 4 zero bytes (8 zeros).
        EXPECT_EQ(all20(wep_keygen128, c.phrase), md.substr(0, 26) + std::string(14, '0'));
        EXPECT_EQ(all20(wep_keygen152, c.phrase), md + std::string(8, '0'));
    }
    KeyBytes fill;
    // Seed 0 must match the empty phrase, because an empty phrase folds to seed 0.
    wep_keygen64_fill(0, fill);
    EXPECT_EQ(hex(fill), "2627f6859715ad1dd294ddc476193931f1adb558");
}

TEST(WepKey, WhatCountsInThePassPhrase)
{
    const std::string p64(64, 'x');
    // MD5 keys see only the first 64 phrase bytes, so the tails do not matter; the 64-bit fold
    // XORs in every byte, so they do.
    EXPECT_EQ(all20(wep_keygen128, p64 + "tail"), all20(wep_keygen128, p64 + "other"));
    EXPECT_NE(all20(wep_keygen64, p64 + "tail"), all20(wep_keygen64, p64 + "other"));
    // Bytes at positions 3, 7, ... never reach the 64-bit keys.
    EXPECT_EQ(all20(wep_keygen64, "abcXefgY"), all20(wep_keygen64, "abcZefgW"));
    // A high byte is sign-extended: it differs from a plain unsigned fold.
    EXPECT_NE(all20(wep_keygen64, "\xff"), all20(wep_keygen64, "\x7f"));
}

TEST(WepKey, KeyStrings)
{
    auto k64 = wepkeygen("64", "secret");
    ASSERT_TRUE(k64);
    // The four keys are the 20 bytes cut into consecutive 5-byte slices, for example key 0 is
    // "c93ca31eca", the first 10 digits of the 64-bit vector.
    EXPECT_EQ((*k64)[0], "c93ca31eca");
    EXPECT_EQ((*k64)[2], "af8c5062bf");
    EXPECT_EQ((*k64)[3], "dd15219276");
    EXPECT_EQ((*k64)[1], "dc1124096f");
    auto k128 = wepkeygen("128", "secret");
    ASSERT_TRUE(k128);
    EXPECT_EQ((*k128)[0], "1c064922046d6517dfef3b7ef3");
    EXPECT_EQ((*k128)[3], (*k128)[0]);
    EXPECT_EQ(wepkeygen("152", "secret")->at(2), "1c7f31dd263f6c0cc8f5eec18ecddcfd");
    // Only the exact strings "64", "128" and "152" are accepted.
    EXPECT_FALSE(wepkeygen("hex64", "secret"));
    EXPECT_FALSE(wepkeygen("", "secret"));
    EXPECT_EQ(wdswepkeygen("64", "secret"), std::optional<std::string>("c93ca31eca"));
    // 32 hex digits, for all 16 MD5 bytes.
    EXPECT_EQ(wdswepkeygen("152", "secret")->size(), 32u);
    EXPECT_FALSE(wdswepkeygen("256", "secret"));
}

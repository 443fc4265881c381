// The device's secret encryption: round trip, tampering, the text alphabet
// and the length bounds the shell's buffers impose.
#include <gtest/gtest.h>

#include <string>

#include "secretbox.h"

namespace {

const std::string kKey(lx::kKeyBytes, '\x5a');

TEST(SecretBox, RoundTripsEveryByteAndTheEmptyText)
{
    std::string all;
    for (int c = 1; c < 256; ++c)
        all += char(c);
    for (const std::string& plain : {std::string(), std::string("p"), std::string("abc"), all}) {
        auto sealed = lx::seal_secret(kKey, plain);
        ASSERT_TRUE(sealed);
        auto opened = lx::open_secret(kKey, *sealed);
        ASSERT_TRUE(opened);
        EXPECT_EQ(*opened, plain);
    }
}

TEST(SecretBox, AnythingItDidNotSealIsRefused)
{
    const std::string sealed = *lx::seal_secret(kKey, "secret-psk-12345");
    for (std::size_t i = 0; i < sealed.size(); ++i) {
        std::string t = sealed;
        t[i] = t[i] == '!' ? '#' : '!';
        EXPECT_FALSE(lx::open_secret(kKey, t)) << "changed at " << i;
    }
    EXPECT_FALSE(lx::open_secret(kKey, sealed.substr(0, sealed.size() - 1)));
    EXPECT_FALSE(lx::open_secret(kKey, sealed + "!"));
    EXPECT_FALSE(lx::open_secret(std::string(lx::kKeyBytes, '\x5b'), sealed));
    for (const char* junk : {"", "x", "plain text", "a:b", "\\\\\\", "!!!!!!!!!!!!!!!!!!!!!!!!!"})
        EXPECT_FALSE(lx::open_secret(kKey, junk)) << junk;
}

TEST(SecretBox, OutputSurvivesEscapingEntitiesAndTokens)
{
    // The longest secret the shell passes: a 127-character RADIUS secret of
    // double quotes, 762 characters in entity form.
    std::string entity;
    for (int i = 0; i < 127; ++i)
        entity += "&quot;";
    auto sealed = lx::seal_secret(kKey, entity);
    ASSERT_TRUE(sealed);
    EXPECT_LE(sealed->size(), 1023u);
    EXPECT_EQ(sealed->find_first_of(std::string(" \n\\:&'\"<>;%\0", 12)), std::string::npos);

    // The factory password must stay under the 33 characters its restore accepts.
    EXPECT_LT(lx::seal_secret(kKey, "Ab3dEf7h")->size(), 33u);
    // Past what fits, nothing rather than a text the shell would cut.
    EXPECT_FALSE(lx::seal_secret(kKey, std::string(900, 'x')));
}

}  // namespace

// The firmware image check: what a damaged, truncated or foreign image looks
// like, one row per way an image can go wrong.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "maintenance.h"

namespace {

const std::string kPayload = std::string("kernel and root file system\n") + std::string(300, '\x5a') + '\0' + "tail";

struct ImageCase {
    const char* why;
    std::function<std::string(std::string)> damage;  // the image as fetched
    bool accepted;
};

std::string flip_last(std::string s)
{
    s.back() ^= 0x01;
    return s;
}

std::string replace_first(std::string s, const std::string& from, const std::string& to)
{
    s.replace(s.find(from), from.size(), to);
    return s;
}

}  // namespace

TEST(FirmwareImage, OnlyAWholeImageForThisProductPasses)
{
    const std::string good = lx::make_image("LX2400", "V1.5.0", kPayload);
    const ImageCase cases[] = {
        {"as made", [](std::string s) { return s; }, true},
        {"empty payload is still an image", [](std::string) { return lx::make_image("LX2400", "V2", ""); }, true},
        {"one payload bit flipped", flip_last, false},
        {"a byte short", [](std::string s) { return s.substr(0, s.size() - 1); }, false},
        {"cut inside the header", [](std::string s) { return s.substr(0, 20); }, false},
        {"a byte appended", [](std::string s) { return s + "x"; }, false},
        {"another product", [](std::string) { return lx::make_image("LX5800", "V1.5.0", kPayload); }, false},
        {"not an image at all", [](std::string) { return std::string("<html>404</html>\n"); }, false},
        {"empty download", [](std::string) { return std::string(); }, false},
        {"digest altered", [](std::string s) { return replace_first(s, "sha256 ", "sha256 0"); }, false},
        {"size not a number", [](std::string s) { return replace_first(s, "size ", "size -"); }, false},
        {"version that would break device-info",
         [](std::string s) { return replace_first(s, "version V1.5.0", "version V1 5"); }, false},
        {"header fields out of order",
         [](std::string s) {
             return replace_first(s, "product LX2400\nversion V1.5.0", "version V1.5.0\nproduct LX2400");
         },
         false},
    };
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.why);
        std::string why;
        const auto info = lx::check_image(c.damage(good), "LX2400", why);
        EXPECT_EQ(info.has_value(), c.accepted) << why;
        if (!info) {
            EXPECT_FALSE(why.empty());
        }
    }
    std::string why;
    const auto info = lx::check_image(good, "LX2400", why);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->product, "LX2400");
    EXPECT_EQ(info->version, "V1.5.0");
}

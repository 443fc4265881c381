// The operator's server arguments and upgrade URLs: what a transfer utility
// takes, what it refuses, and the URL it then asks for.
#include <gtest/gtest.h>

#include <string>

#include "transfer.h"

TEST(ServerArgument, HostsAddressesAndPortsOnly)
{
    struct Case {
        const char* text;
        const char* authority;  // as used in URLs; none: refused
    };
    const Case cases[] = {
        {"127.0.0.1", "127.0.0.1"},
        {"127.0.0.1:2121", "127.0.0.1:2121"},
        {"localhost", "localhost"},
        {"fw-1.example.net:65535", "fw-1.example.net:65535"},
        {"[::1]", "[::1]"},
        {"[::1]:69", "[::1]:69"},
        {"[fe80::1:2]:8080", "[fe80::1:2]:8080"},
        {"::1", nullptr},  // IPv6 without brackets
        {"[::1", nullptr},
        {"[::1]x", nullptr},
        {"[not-v6]", nullptr},
        {"[::1%eth0]", nullptr},
        {"host:", nullptr},
        {"host:0", nullptr},
        {"host:65536", nullptr},
        {"host:21:22", nullptr},
        {"host:ftp", nullptr},
        {"", nullptr},
        {"-oProxyCommand=x", nullptr},
        {"a..b", nullptr},
        {".host", nullptr},
        {"host/../etc", nullptr},
        {"user@host", nullptr},
        {"ho st", nullptr},
        {"host\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string why;
        const auto s = lx::parse_server(c.text, why);
        ASSERT_EQ(s.has_value(), c.authority != nullptr) << why;
        if (s) {
            EXPECT_EQ(s->authority(), c.authority);
        } else {
            EXPECT_NE(why.find("server"), std::string::npos) << why;
        }
    }
}

TEST(ServerArgument, WebUrlsAreHttpOrHttpsWithAFile)
{
    struct Case {
        const char* text;
        const char* url;    // fetched; none: refused
        const char* shown;  // in the log
    };
    const Case cases[] = {
        {"http://127.0.0.1/fw.bin", "http://127.0.0.1/fw.bin", "http://127.0.0.1/fw.bin"},
        {"HTTPS://[::1]:8443/a/fw.bin?x=1#top", "https://[::1]:8443/a/fw.bin?x=1", "https://[::1]:8443/a/fw.bin?x=1"},
        {"http://admin:pw@127.0.0.1:8080/fw.bin", "http://admin:pw@127.0.0.1:8080/fw.bin",
         "http://admin:****@127.0.0.1:8080/fw.bin"},
        {"ftp://127.0.0.1/fw.bin", nullptr, nullptr},
        {"file:///etc/passwd", nullptr, nullptr},
        {"http://127.0.0.1", nullptr, nullptr},
        {"http://127.0.0.1/", nullptr, nullptr},
        {"http://127.0.0.1:99999/fw.bin", nullptr, nullptr},
        {"http://::1/fw.bin", nullptr, nullptr},
        {"http://127.0.0.1/fw bin", nullptr, nullptr},
        {"?", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string why;
        const auto u = lx::parse_web_url(c.text, why);
        ASSERT_EQ(u.has_value(), c.url != nullptr) << why;
        if (u) {
            EXPECT_EQ(u->url, c.url);
            EXPECT_EQ(u->shown, c.shown);
        }
    }
}

TEST(ServerArgument, FileNamesAreEscapedInTheUrl)
{
    std::string why;
    const auto s = lx::parse_server("[::1]:21", why).value();
    EXPECT_EQ(lx::file_url("ftp", s, "my backup.cfg"), "ftp://[::1]:21/my%20backup.cfg");
    EXPECT_EQ(lx::file_url("ftp", s, "dir/a#b?.cfg"), "ftp://[::1]:21/dir/a%23b%3F.cfg");
    EXPECT_EQ(lx::file_url("tftp", s, "/abs/fw.bin"), "tftp://[::1]:21/%2Fabs/fw.bin");
}

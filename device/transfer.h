// Real transfers for the maintenance utilities: FTP (passive, then active),
// TFTP, HTTP and HTTPS, on libcurl. The operator's server arguments and URLs
// are parsed here and refused when out of form; every wait is bounded (a
// connect time-out and a stall time-out), and every failure comes back as
// one short reason fit for the terminal and the log.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lx {

inline constexpr long kConnectTimeoutS = 10;
inline constexpr long kStallTimeoutS = 30;

// A server as the operator writes it: HOST, HOST:PORT, [IPv6] or
// [IPv6]:PORT. HOST is a host name or an IPv4 address.
struct Server {
    std::string host;  // without brackets
    int port = 0;      // 0: the protocol's own
    bool ipv6 = false;

    // "host", "host:port", "[v6]" or "[v6]:port": for URLs and messages.
    std::string authority() const;
};

std::optional<Server> parse_server(std::string_view text, std::string& why);

// An http:// or https:// URL with an optional port, user and password.
struct WebUrl {
    std::string url;    // what is fetched
    std::string shown;  // the same with any password masked
};

std::optional<WebUrl> parse_web_url(std::string_view text, std::string& why);

// "scheme://authority/path" with each path segment escaped; a leading "/"
// of `file` names the server's root rather than the login directory.
std::string file_url(std::string_view scheme, const Server& server, std::string_view file);

struct Login {
    std::string user, password;
};

struct FetchOptions {
    std::size_t limit = 0;         // the most bytes accepted
    const Login* login = nullptr;  // FTP only
    bool progress = false;         // one self-updating line on standard output
};

// Downloads `url` into `out`. Nothing on success; the reason otherwise, and
// `out` is then not to be used.
std::optional<std::string> fetch(const std::string& url, const FetchOptions& opt, std::string& out);

// Uploads `data` to the FTP `url`.
std::optional<std::string> upload(const std::string& url, const Login& login, std::string_view data);

// A byte count for people: "512 bytes", "3.2 KiB", "16.0 MiB".
std::string human_bytes(double n);

}  // namespace lx

// Transfers on libcurl; see transfer.h.
#include "transfer.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "device_root.h"

namespace lx {

namespace {

// True only for a non-empty run of decimal digits, so an empty port such as "host:" is refused by
// parse_server.
bool digits(std::string_view s)
{
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// A host name or dotted IPv4 address: letters, digits, hyphens, dots; no
// label empty or starting with a hyphen.
bool host_name(std::string_view h)
{
    // 253 characters is the longest whole name accepted; each label is limited to 63 below.
    if (h.empty() || h.size() > 253)
        return false;
    std::size_t label = 0;
    // The loop runs one step past the end so that the last label is checked at i == h.size().
    // "a..b" is refused when i reaches 2 with label also 2 (an empty label), and a trailing dot as
    // in "a." is refused the same way.
    for (std::size_t i = 0; i <= h.size(); ++i) {
        if (i == h.size() || h[i] == '.') {
            if (i == label || i - label > 63 || h[label] == '-')
                return false;
            label = i + 1;
            continue;
        }
        const char c = h[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'))
            return false;
    }
    return true;
}

}  // namespace

// Brackets keep an IPv6 address's colons apart from the port: host "::1" with port 8080 gives
// "[::1]:8080". A port of 0 is left out, so the protocol's own port is used.
std::string Server::authority() const
{
    std::string a = ipv6 ? "[" + host + "]" : host;
    if (port)
        a += ":" + std::to_string(port);
    return a;
}

// Sets `why` only when it refuses. The port part is checked the same way after either host form.
std::optional<Server> parse_server(std::string_view text, std::string& why)
{
    Server s;
    std::string_view rest = text;
    if (!rest.empty() && rest.front() == '[') {
        const auto close = rest.find(']');
        if (close == std::string_view::npos) {
            why = "server \"" + std::string(text) + "\": an IPv6 address needs its closing ]";
            return std::nullopt;
        }
        // The host is the text between "[" and the first "]"; "[]" gives an empty host, which is
        // refused below.
        s.host = std::string(rest.substr(1, close - 1));
        s.ipv6 = true;
        in6_addr a{};
        if (s.host.empty() || inet_pton(AF_INET6, s.host.c_str(), &a) != 1) {
            why = "server \"" + std::string(text) + "\": not an IPv6 address";
            return std::nullopt;
        }
        rest.remove_prefix(close + 1);
    } else {
        // "example.com:21" splits into host "example.com" and the rest ":21". Without a colon, the
        // whole text is the host.
        const auto colon = rest.find(':');
        s.host = std::string(rest.substr(0, colon));
        if (!host_name(s.host)) {
            why = "server \"" + std::string(text) +
                  "\": not a host name or address (write an IPv6 address in brackets)";
            return std::nullopt;
        }
        // The colon stays in `rest`, so the port check below can tell ":21" from stray text such
        // as "x" after "]".
        rest.remove_prefix(colon == std::string_view::npos ? rest.size() : colon);
    }
    if (!rest.empty()) {
        const std::string_view port = rest.substr(1);
        // Digits and a length of at most 5 are checked before std::stoi, so stoi never sees text
        // it cannot convert. "0" and "70000" are refused; "00021" is accepted as 21.
        if (rest.front() != ':' || !digits(port) || port.size() > 5 || std::stoi(std::string(port)) == 0 ||
            std::stoi(std::string(port)) > 65535) {
            why = "server \"" + std::string(text) + "\": the port must be a number from 1 to 65535";
            return std::nullopt;
        }
        s.port = std::stoi(std::string(port));
    }
    return s;
}

std::optional<WebUrl> parse_web_url(std::string_view text, std::string& why)
{
    // This generic reason stands unless parse_server below replaces it with a more precise one.
    why = "not an http:// or https:// URL with a server and a file";
    std::string_view scheme;
    for (std::string_view sc : {"http://", "https://"})
        if (text.size() > sc.size() && strncasecmp(text.data(), sc.data(), sc.size()) == 0)
            scheme = sc;
    if (scheme.empty())
        return std::nullopt;
    // Spaces, control characters and DEL are refused anywhere in the URL, not only in the path.
    for (char c : text)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f)
            return std::nullopt;
    std::string_view rest = text.substr(scheme.size());
    // The first "/" after the scheme ends the authority. A URL with no path names no file and is
    // refused.
    const auto slash = rest.find('/');
    if (slash == std::string_view::npos)
        return std::nullopt;
    std::string_view authority = rest.substr(0, slash);
    std::string path(rest.substr(slash));
    // The fragment is dropped and the query is kept. The part before any "?" must be at least 2
    // characters, so "/" alone is refused and "/a" is accepted.
    path = path.substr(0, path.find('#'));
    if (path.substr(0, path.find('?')).size() < 2)
        return std::nullopt;

    WebUrl u;
    std::string lower_scheme(scheme);
    for (char& c : lower_scheme)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    std::string userinfo;
    std::string shown_userinfo;
    // rfind takes the last "@", so an "@" inside the user part stays in the userinfo. "u:pw@" is
    // shown as "u:****@", and a user name with no password is shown unchanged.
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
        userinfo = std::string(authority.substr(0, at + 1));
        const auto colon = userinfo.find(':');
        shown_userinfo = colon == std::string::npos ? userinfo : userinfo.substr(0, colon) + ":****@";
        authority.remove_prefix(at + 1);
    }
    auto server = parse_server(authority, why);
    if (!server)
        return std::nullopt;
    // The scheme is lower-cased and the authority is rebuilt by Server::authority, so the fetched
    // URL and the shown one differ only in the password.
    u.url = lower_scheme + userinfo + server->authority() + path;
    u.shown = lower_scheme + shown_userinfo + server->authority() + path;
    return u;
}

std::string file_url(std::string_view scheme, const Server& server, std::string_view file)
{
    std::string url = std::string(scheme) + "://" + server.authority() + "/";
    std::string_view rest = file;
    if (!rest.empty() && rest.front() == '/') {
        url += "%2F";
        rest.remove_prefix(1);
    }
    // The body runs at least once, so an empty file still produces one (empty) segment. Each "/"
    // in `file` becomes a separator, and each piece between separators is escaped on its own.
    for (bool first = true; first || !rest.empty(); first = false) {
        const auto slash = rest.find('/');
        const std::string seg(rest.substr(0, slash));
        // curl_easy_escape percent-encodes everything except letters, digits and "-._~", so a
        // segment cannot add a separator of its own. A null result adds nothing for that segment.
        char* esc = curl_easy_escape(nullptr, seg.c_str(), int(seg.size()));
        if (!first)
            url += '/';
        url += esc ? esc : "";
        curl_free(esc);
        rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash + 1);
    }
    return url;
}

// The unit changes at 1024 and at 1024*1024: 1023 gives "1023 bytes" and 1536 gives "1.5 KiB".
std::string human_bytes(double n)
{
    char buf[32];
    if (n < 1024)
        std::snprintf(buf, sizeof buf, "%.0f bytes", n);
    else if (n < 1024 * 1024)
        std::snprintf(buf, sizeof buf, "%.1f KiB", n / 1024);
    else
        std::snprintf(buf, sizeof buf, "%.1f MiB", n / (1024 * 1024));
    return buf;
}

namespace {

using Clock = std::chrono::steady_clock;

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
using Easy = std::unique_ptr<CURL, CurlDeleter>;

Easy new_easy()
{
    // The function-local static runs curl_global_init once, on first use. If that fails, every
    // later call returns null, and fetch and upload answer "cannot start a transfer".
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return Easy(ready ? curl_easy_init() : nullptr);
}

struct Sink {
    CURL* curl;
    std::string* out;
    std::size_t limit;
    // Set only by on_data when the limit is reached. reason reads it to tell that refusal apart
    // from other write errors.
    bool too_large = false;
};

// Returning fewer bytes than were handed over makes libcurl end the transfer with
// CURLE_WRITE_ERROR.
std::size_t on_data(char* p, std::size_t size, std::size_t n, void* user)
{
    auto* s = static_cast<Sink*>(user);
    const std::size_t len = size * n;
    // Room for the whole file at once, when its length is announced.
    if (s->out->empty()) {
        curl_off_t total = -1;
        curl_easy_getinfo(s->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
        if (total > 0 && std::size_t(total) <= s->limit)
            s->out->reserve(std::size_t(total));
    }
    // With a limit of 1000, 900 bytes already held and a 200-byte block, the block is refused and
    // nothing of it is kept.
    if (s->out->size() + len > s->limit) {
        s->too_large = true;
        return 0;
    }
    s->out->append(p, len);
    return len;
}

struct Source {
    std::string_view data;
};

// Returning 0 once `data` is used up tells libcurl the upload is complete.
std::size_t on_read(char* p, std::size_t size, std::size_t n, void* user)
{
    auto* s = static_cast<Source*>(user);
    const std::size_t len = std::min(size * n, s->data.size());
    std::copy_n(s->data.data(), len, p);
    s->data.remove_prefix(len);
    return len;
}

// The progress line: redrawn at most a few times a second and once at the
// end, so a fast transfer is not slowed by the terminal.
struct Progress {
    // `last` starts at the clock's epoch, so the first call passes the 200 ms check and draws at
    // once.
    Clock::time_point start = Clock::now(), last{};
    bool drawn = false;

    void draw(curl_off_t now, curl_off_t total, bool final)
    {
        const auto t = Clock::now();
        if (!final && t - last < std::chrono::milliseconds(200))
            return;
        last = t;
        const double secs = std::chrono::duration<double>(t - start).count();
        std::string line = "\r" + human_bytes(double(now));
        if (total > 0)
            line += " of " + human_bytes(double(total)) + " (" + std::to_string(now * 100 / total) + "%)";
        if (secs > 0)
            line += ", " + human_bytes(double(now) / secs) + "/s";
        // "\r" returns to the start of the line and "\x1b[K" erases whatever is left of the
        // previous, possibly longer, line.
        line += "\x1b[K";
        std::fputs(line.c_str(), stdout);
        std::fflush(stdout);
        drawn = true;
    }
    // Ends the progress line with a newline only if one was drawn, so later output starts on a
    // fresh line.
    void finish()
    {
        if (drawn) {
            std::fputs("\n", stdout);
            std::fflush(stdout);
        }
    }
};

// Draws only once bytes have arrived, so nothing is printed while connecting. Returning 0 lets the
// transfer continue.
int on_progress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t)
{
    if (dlnow > 0)
        static_cast<Progress*>(user)->draw(dlnow, dltotal, false);
    return 0;
}

void common_options(CURL* c, char* errbuf)
{
    // Keeps libcurl from using signals for its time-outs.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutS);
    // A transfer where nothing moves for the stall time ends.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, kStallTimeoutS);
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, kStallTimeoutS);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp,tftp,http,https");
    // Redirects may lead only to HTTP or HTTPS, whichever protocol the first URL used.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    // HTTP answers of 400 and up become CURLE_HTTP_RETURNED_ERROR, which reason turns into a
    // message from the status code.
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(c, CURLOPT_TFTP_BLKSIZE, 1428L);
    // Fewer, larger reads: an image is megabytes.
    curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 256L * 1024);
    // The device's own trust anchors when it has them; verification is
    // never switched off.
    const std::string ca = device_path("/etc/ssl/ca.pem");
    // When the file is absent or unreadable, CAINFO is not set and libcurl's built-in trust store
    // applies.
    if (::access(ca.c_str(), R_OK) == 0)
        curl_easy_setopt(c, CURLOPT_CAINFO, ca.c_str());
}

void login_options(CURL* c, const Login* login)
{
    // A null login sets no credentials. upload always passes one; fetch passes opt.login, which
    // may be null.
    if (!login)
        return;
    curl_easy_setopt(c, CURLOPT_USERNAME, login->user.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, login->password.c_str());
}

// Passive mode failed on the data connection, so active may still work.
bool passive_failed(CURLcode rc)
{
    return rc == CURLE_FTP_WEIRD_PASV_REPLY || rc == CURLE_FTP_WEIRD_227_FORMAT || rc == CURLE_FTP_CANT_GET_HOST;
}

// `sink` is null for uploads. Codes with no case of their own use libcurl's error buffer, or its
// generic text when the buffer is empty.
std::string reason(CURL* c, CURLcode rc, const char* errbuf, const Sink* sink, std::size_t limit)
{
    long code = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
    curl_off_t connected = 0, moved = 0;
    curl_easy_getinfo(c, CURLINFO_CONNECT_TIME_T, &connected);
    curl_easy_getinfo(c, CURLINFO_SIZE_DOWNLOAD_T, &moved);
    const char* scheme = nullptr;
    curl_easy_getinfo(c, CURLINFO_SCHEME, &scheme);
    // TFTP has no connection: a server that never answers looks connected.
    const bool tftp = scheme && strcasecmp(scheme, "tftp") == 0;
    switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return "host name not found";
    case CURLE_COULDNT_CONNECT:
        return "host unreachable (connection refused or no route)";
    case CURLE_OPERATION_TIMEDOUT:
        // A connect time of zero means no connection was ever made. For TFTP, no bytes moved also
        // counts as unreachable.
        if (connected == 0 || (tftp && moved == 0))
            return "host unreachable (no answer within " + std::to_string(kConnectTimeoutS) + " s)";
        return "transfer stalled (nothing moved for " + std::to_string(kStallTimeoutS) + " s)";
    case CURLE_LOGIN_DENIED:
        return "login refused";
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_TFTP_NOTFOUND:
        return "file missing on the server";
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_TFTP_PERM:
        return "access denied by the server";
    case CURLE_UPLOAD_FAILED:
        return "the server refused the upload";
    case CURLE_HTTP_RETURNED_ERROR:
        if (code == 404 || code == 410)
            return "file missing on the server (HTTP " + std::to_string(code) + ")";
        if (code == 401 || code == 403)
            return "access refused by the server (HTTP " + std::to_string(code) + ")";
        return "the server answered HTTP " + std::to_string(code);
    case CURLE_PEER_FAILED_VERIFICATION:
        return "the server's certificate is not trusted";
    case CURLE_SSL_CONNECT_ERROR:
        return "secure connection failed";
    case CURLE_PARTIAL_FILE:
        return "transfer cut short";
    case CURLE_GOT_NOTHING:
        return "the server closed the connection without an answer";
    case CURLE_WRITE_ERROR:
        // A write error that on_data did not cause falls through to libcurl's own text below.
        if (sink && sink->too_large)
            return "larger than " + human_bytes(double(limit)) + ", refused";
        break;
    case CURLE_FILESIZE_EXCEEDED:
        // Raised when the announced size already exceeds the limit set through
        // CURLOPT_MAXFILESIZE_LARGE.
        return "larger than " + human_bytes(double(limit)) + ", refused";
    default:
        break;
    }
    return errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(rc));
}

}  // namespace

// At most two attempts, each on a fresh handle with `out` emptied: first passive FTP, then active
// FTP, but only when passive_failed accepts the first error. The first failure of any other kind
// is reported at once.
std::optional<std::string> fetch(const std::string& url, const FetchOptions& opt, std::string& out)
{
    for (bool active : {false, true}) {
        Easy c = new_easy();
        if (!c)
            return "cannot start a transfer";
        // Zeroed for each attempt, so reason sees only what libcurl wrote during this attempt.
        char errbuf[CURL_ERROR_SIZE] = {};
        out.clear();
        Sink sink{c.get(), &out, opt.limit};
        Progress progress;
        common_options(c.get(), errbuf);
        login_options(c.get(), opt.login);
        curl_easy_setopt(c.get(), CURLOPT_URL, url.c_str());
        curl_easy_setopt(c.get(), CURLOPT_WRITEFUNCTION, on_data);
        curl_easy_setopt(c.get(), CURLOPT_WRITEDATA, &sink);
        curl_easy_setopt(c.get(), CURLOPT_MAXFILESIZE_LARGE, curl_off_t(opt.limit));
        if (active)
            curl_easy_setopt(c.get(), CURLOPT_FTPPORT, "-");
        if (opt.progress) {
            curl_easy_setopt(c.get(), CURLOPT_NOPROGRESS, 0L);
            curl_easy_setopt(c.get(), CURLOPT_XFERINFOFUNCTION, on_progress);
            curl_easy_setopt(c.get(), CURLOPT_XFERINFODATA, &progress);
        }
        const CURLcode rc = curl_easy_perform(c.get());
        // After a success, one last draw shows 100 %; finish then ends the line whatever the
        // outcome.
        if (opt.progress && rc == CURLE_OK)
            progress.draw(curl_off_t(out.size()), curl_off_t(out.size()), true);
        progress.finish();
        if (rc == CURLE_OK)
            return std::nullopt;
        if (active || !passive_failed(rc))
            return reason(c.get(), rc, errbuf, &sink, opt.limit);
    }
    return std::nullopt;
}

// Follows the same passive-then-active order as fetch. The upload size is announced up front, and
// on_read feeds `data` to libcurl block by block.
std::optional<std::string> upload(const std::string& url, const Login& login, std::string_view data)
{
    for (bool active : {false, true}) {
        Easy c = new_easy();
        if (!c)
            return "cannot start a transfer";
        char errbuf[CURL_ERROR_SIZE] = {};
        Source source{data};
        common_options(c.get(), errbuf);
        login_options(c.get(), &login);
        curl_easy_setopt(c.get(), CURLOPT_URL, url.c_str());
        curl_easy_setopt(c.get(), CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(c.get(), CURLOPT_READFUNCTION, on_read);
        curl_easy_setopt(c.get(), CURLOPT_READDATA, &source);
        // Announcing the size lets the server and libcurl know how many bytes to expect.
        curl_easy_setopt(c.get(), CURLOPT_INFILESIZE_LARGE, curl_off_t(data.size()));
        if (active)
            curl_easy_setopt(c.get(), CURLOPT_FTPPORT, "-");
        const CURLcode rc = curl_easy_perform(c.get());
        if (rc == CURLE_OK)
            return std::nullopt;
        if (active || !passive_failed(rc))
            return reason(c.get(), rc, errbuf, nullptr, 0);
    }
    return std::nullopt;
}

}  // namespace lx

// The simulated maintenance utilities, one program installed under each
// name; the name it is started by picks the utility:
//
//   ftpput -u USER -p - HOST REMOTE LOCAL       upload LOCAL as REMOTE
//   ftpget -u USER -p - HOST LOCAL REMOTE       download REMOTE into LOCAL
//   verify-config.sh FILE                      0 when FILE is a configuration
//   restore-configuration FILE                 verify FILE, make it the
//                                              configuration, reload confd
//   firmware-upgrade-wget URL                  fetch, verify, install
//   firmware-upgrade-tftp FILE SERVER
//   firmware-upgrade-ftp USER - SERVER FILE
//
// A password argument is always "-": the password is the first line of
// standard input, so it never shows on a command line or in the log. LOCAL
// and FILE are absolute device paths, resolved under the device root. The
// remote hosts are directories of the device root (maintenance.h); nothing
// reaches the network. Every run logs one line of what it was asked to do
// and one of how it ended; nothing is printed on the terminal, the shell
// reports the outcome by the exit status (0 success, 1 failure, 2 misuse).
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "device_root.h"
#include "files.h"
#include "maintenance.h"

namespace {

using Args = std::vector<std::string_view>;

// The utility's name, for its log lines.
std::string g_tag;

void log(std::string_view text)
{
    lx::device_log(g_tag, lx::log_safe(text));
}

int fail(std::string_view why)
{
    log("failed: " + std::string(why));
    return 1;
}

// An absolute device path without "..": resolved under the device root.
std::optional<std::string> device_file(std::string_view path)
{
    if (path.empty() || path.front() != '/')
        return std::nullopt;
    for (std::size_t p = 0; (p = path.find("..", p)) != std::string_view::npos; ++p) {
        const bool starts = path[p - 1] == '/';
        const bool ends = p + 2 == path.size() || path[p + 2] == '/';
        if (starts && ends)
            return std::nullopt;
    }
    return lx::device_path(path);
}

// "-u USER -p - HOST A B": the FTP utilities' fixed shape.
bool ftp_shape(const Args& a)
{
    return a.size() == 7 && a[0] == "-u" && a[2] == "-p" && a[3] == "-";
}

int ftp_transfer(const Args& a, bool put)
{
    if (!ftp_shape(a))
        return 2;
    const std::string_view user = a[1], host = a[4];
    const std::string_view local = put ? a[6] : a[5], remote = put ? a[5] : a[6];
    log(std::string(put ? "put " : "get ") + "\"" + std::string(remote) + "\" on " + std::string(host) + " as " +
        std::string(user) + (put ? " from " : " into ") + std::string(local) + " (password masked)");
    const std::string password = lx::read_secret_line(stdin);
    auto local_path = device_file(local);
    auto remote_path = lx::served_path("ftp", host, remote);
    if (!local_path || !remote_path)
        return fail("no such host or file name");
    if (!lx::ftp_login(host, user, password))
        return fail("login refused");
    const std::string& from = put ? *local_path : *remote_path;
    const std::string& to = put ? *remote_path : *local_path;
    auto data = lx::read_limited(from, lx::kMaxImageBytes);
    if (!data)
        return fail("cannot read the file");
    // What arrives on the device may hold sealed secrets: owner only.
    if (!lx::write_file_atomic(to, *data, 0600))
        return fail("cannot write the file");
    log("done, " + std::to_string(data->size()) + " bytes");
    return 0;
}

// The configuration file at device path `file`, read and verified; nothing,
// after logging why, when it is missing or not fit to be the configuration.
std::optional<std::string> verified_config(std::string_view file)
{
    auto path = device_file(file);
    auto text = path ? lx::read_limited(*path, lx::kMaxConfigBytes) : std::nullopt;
    if (!text) {
        fail("no configuration file");
        return std::nullopt;
    }
    if (auto problem = lx::config_problem(*text)) {
        fail(*problem);
        return std::nullopt;
    }
    return text;
}

int verify_config(const Args& a)
{
    if (a.size() != 1)
        return 2;
    log("verify " + std::string(a[0]));
    if (!verified_config(a[0]))
        return 1;
    log("a valid configuration file");
    return 0;
}

int restore_config(const Args& a)
{
    if (a.size() != 1)
        return 2;
    log("restore the configuration from " + std::string(a[0]));
    // Verified again here: nothing unverified becomes the configuration.
    auto text = verified_config(a[0]);
    if (!text)
        return 1;
    if (!lx::write_file_atomic(lx::device_path("/var/config"), *text, 0600))
        return fail("cannot write var/config");
    if (!lx::reload_confd())
        log("no configuration daemon running: the configuration applies at its next start");
    else
        log("configuration restored and reloaded");
    return 0;
}

// Fetched image to installed firmware.
int install(const std::optional<std::string>& image)
{
    if (!image)
        return fail("cannot fetch the image");
    std::string why;
    if (!lx::install_image(*image, why))
        return fail(why);
    log("firmware installed; it runs from the next reboot");
    return 0;
}

// "http[s]://[user[:password]@]host[:port]/path[?query]": the host and path.
// The log shows the URL with any password masked.
struct Url {
    std::string host, path, shown;
};

std::optional<Url> parse_url(std::string_view url)
{
    Url u;
    std::string_view rest = url;
    for (std::string_view scheme : {"http://", "https://"})
        if (rest.size() > scheme.size() && strncasecmp(rest.data(), scheme.data(), scheme.size()) == 0) {
            rest.remove_prefix(scheme.size());
            u.shown = std::string(url.substr(0, scheme.size()));
            break;
        }
    if (u.shown.empty())
        return std::nullopt;
    const auto slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    std::string_view path = slash == std::string_view::npos ? "" : rest.substr(slash);
    path = path.substr(0, path.find_first_of("?#"));
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
        std::string_view userinfo = authority.substr(0, at);
        u.shown += std::string(userinfo.substr(0, userinfo.find(':')));
        u.shown += userinfo.find(':') == std::string_view::npos ? "@" : ":****@";
        authority.remove_prefix(at + 1);
    }
    u.shown += std::string(authority) + std::string(path);
    // A port number is the only thing after a colon of a name (no IPv6 here).
    if (const auto colon = authority.find(':'); colon != std::string_view::npos) {
        const std::string_view port = authority.substr(colon + 1);
        if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string_view::npos)
            return std::nullopt;
        authority = authority.substr(0, colon);
    }
    u.host = authority;
    u.path = path;
    if (u.host.empty() || u.path.size() < 2)
        return std::nullopt;
    return u;
}

int upgrade_wget(const Args& a)
{
    if (a.size() != 1)
        return 2;
    auto url = parse_url(a[0]);
    if (!url) {
        log("upgrade from a URL that is not http or https (not shown)");
        return fail("unusable URL");
    }
    log("upgrade from " + url->shown);
    auto path = lx::served_path("http", url->host, url->path);
    return install(path ? lx::read_limited(*path, lx::kMaxImageBytes) : std::nullopt);
}

int upgrade_tftp(const Args& a)
{
    if (a.size() != 2)
        return 2;
    log("upgrade from \"" + std::string(a[0]) + "\" on tftp server " + std::string(a[1]));
    auto path = lx::served_path("tftp", a[1], a[0]);
    return install(path ? lx::read_limited(*path, lx::kMaxImageBytes) : std::nullopt);
}

int upgrade_ftp(const Args& a)
{
    if (a.size() != 4 || a[1] != "-")
        return 2;
    const std::string_view user = a[0], host = a[2], file = a[3];
    log("upgrade from \"" + std::string(file) + "\" on ftp server " + std::string(host) + " as " + std::string(user) +
        " (password masked)");
    const std::string password = lx::read_secret_line(stdin);
    if (!lx::ftp_login(host, user, password))
        return fail("login refused");
    auto path = lx::served_path("ftp", host, file);
    return install(path ? lx::read_limited(*path, lx::kMaxImageBytes) : std::nullopt);
}

struct Utility {
    std::string_view name;
    std::function<int(const Args&)> run;
};

const Utility kUtilities[] = {
    {"ftpput", [](const Args& a) { return ftp_transfer(a, true); }},
    {"ftpget", [](const Args& a) { return ftp_transfer(a, false); }},
    {"verify-config.sh", verify_config},
    {"restore-configuration", restore_config},
    {"firmware-upgrade-wget", upgrade_wget},
    {"firmware-upgrade-tftp", upgrade_tftp},
    {"firmware-upgrade-ftp", upgrade_ftp},
};

}  // namespace

int main(int argc, char** argv)
{
    std::string_view name = argc > 0 ? argv[0] : "";
    name = name.substr(name.rfind('/') + 1);
    for (const Utility& u : kUtilities) {
        if (u.name != name)
            continue;
        g_tag = name;
        const Args args(argv + 1, argv + argc);
        const int rc = u.run(args);
        if (rc == 2)
            log("usage refused: the arguments are not of this utility's form");
        return rc;
    }
    std::fprintf(stderr, "maintenance: started as an unknown utility\n");
    return 2;
}

// The maintenance utilities, one program installed under each name; the
// name it is started by picks the utility:
//
//   ftpput -u USER -p - SERVER REMOTE LOCAL     upload LOCAL as REMOTE
//   ftpget -u USER -p - SERVER LOCAL REMOTE     download REMOTE into LOCAL
//   verify-config.sh FILE                      0 when FILE is a configuration
//   restore-configuration FILE                 verify FILE, make it the
//                                              configuration, reload confd
//   firmware-upgrade-wget URL                  fetch, verify, install
//   firmware-upgrade-tftp FILE SERVER
//   firmware-upgrade-ftp USER - SERVER FILE
//
// A password argument is always "-": the password is the first line of
// standard input, so it never shows on a command line or in the log. LOCAL
// and FILE are absolute device paths, resolved under the device root; a
// SERVER is HOST, HOST:PORT, [IPv6] or [IPv6]:PORT (transfer.h). Every run
// logs one line of what it was asked to do and one of how it ended. The
// exit status is 0 on success, 1 on failure, 2 on misuse; a failure's reason
// is one line on standard error, and a finished transfer says what it did
// on standard output.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "device_root.h"
#include "files.h"
#include "journal.h"
#include "firmware.h"
#include "maintenance.h"
#include "program.h"
#include "transfer.h"

namespace {

using Args = std::vector<std::string_view>;

// The utility's name, for its log lines.
std::string g_tag;

void log(std::string_view text)
{
    lx::device_log(g_tag, lx::log_safe(text));
}

// The reason goes to the log and, as one line on standard error, to the
// shell, which shows it after its own failure text.
int fail(std::string_view why)
{
    log("failed: " + std::string(why));
    std::fprintf(stderr, "%s\n", lx::log_safe(why).c_str());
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

// "-u USER -p - SERVER A B": the FTP utilities' fixed shape.
bool ftp_shape(const Args& a)
{
    return a.size() == 7 && a[0] == "-u" && a[2] == "-p" && a[3] == "-";
}

// The login: `user` and the password from standard input; nothing when
// either is out of form or the password is longer than any the shell passes.
std::optional<lx::Login> login_from_stdin(std::string_view user)
{
    // A line end in the login would end the FTP command it is sent in.
    if (user.find_first_of("\r\n") != std::string_view::npos)
        return std::nullopt;
    std::string password = lx::read_secret_line(stdin, lx::kMaxSecretBytes);
    if (password.size() > lx::kMaxSecretBytes || password.find('\r') != std::string::npos)
        return std::nullopt;
    return lx::Login{std::string(user), std::move(password)};
}

std::optional<lx::Server> server_arg(std::string_view text)
{
    std::string why;
    auto server = lx::parse_server(text, why);
    if (!server)
        fail(why);
    return server;
}

int ftp_transfer(const Args& a, bool put)
{
    if (!ftp_shape(a))
        return 2;
    const std::string_view user = a[1];
    const std::string_view local = put ? a[6] : a[5], remote = put ? a[5] : a[6];
    log(std::string(put ? "put " : "get ") + "\"" + std::string(remote) + "\" on " + std::string(a[4]) + " as " +
        std::string(user) + (put ? " from " : " into ") + std::string(local) + " (password masked)");
    const auto login = login_from_stdin(user);
    if (!login)
        return fail("user name or password out of form");
    const auto server = server_arg(a[4]);
    if (!server)
        return 1;
    auto local_path = device_file(local);
    if (!local_path || remote.empty())
        return fail("no such local or remote file name");
    const std::string url = lx::file_url("ftp", *server, remote);
    if (put) {
        auto data = lx::read_limited(*local_path, lx::kMaxConfigBytes);
        if (!data)
            return fail("cannot read " + std::string(local));
        if (auto why = lx::upload(url, *login, *data))
            return fail(*why + " (" + server->authority() + ")");
        log("done, " + std::to_string(data->size()) + " bytes");
        std::printf("Sent %s to %s as \"%s\" (%zu bytes).\n", std::string(local).c_str(),
                    server->authority().c_str(), lx::log_safe(remote).c_str(), data->size());
        return 0;
    }
    std::string data;
    lx::FetchOptions opt;
    opt.limit = lx::kMaxConfigBytes;
    opt.login = &*login;
    if (auto why = lx::fetch(url, opt, data))
        return fail(*why + " (" + server->authority() + ")");
    // What arrives on the device may hold sealed secrets: owner only.
    if (!lx::write_file_atomic(*local_path, data, 0600))
        return fail("cannot write " + std::string(local));
    log("done, " + std::to_string(data.size()) + " bytes");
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
    confd::forget_journal(lx::device_path("/var/config"));
    if (!lx::reload_confd())
        log("no configuration daemon running: the configuration applies at its next start");
    else
        log("configuration restored and reloaded");
    return 0;
}

// Fetches an image and installs it; the progress line only on a terminal.
int fetch_and_install(const std::string& url, const std::string& shown, const lx::Login* login)
{
    std::string image;
    lx::FetchOptions opt;
    opt.limit = lx::kMaxImageBytes;
    opt.login = login;
    opt.progress = ::isatty(STDOUT_FILENO) == 1;
    if (auto why = lx::fetch(url, opt, image))
        return fail(*why);
    std::string why;
    const auto version = lx::install_image(image, why);
    if (!version)
        return fail(why);
    log("firmware " + *version + " installed; it runs from the next reboot");
    std::printf("Firmware %s installed from %s (%zu bytes); it starts at the next reboot.\n", version->c_str(),
                lx::log_safe(shown).c_str(), image.size());
    return 0;
}

int upgrade_wget(const Args& a)
{
    if (a.size() != 1)
        return 2;
    std::string why;
    auto url = lx::parse_web_url(a[0], why);
    if (!url) {
        // Not shown: a URL out of form may still hold a password.
        log("upgrade from a URL out of form (not shown)");
        return fail(why);
    }
    log("upgrade from " + url->shown);
    return fetch_and_install(url->url, url->shown, nullptr);
}

int upgrade_tftp(const Args& a)
{
    if (a.size() != 2)
        return 2;
    log("upgrade from \"" + std::string(a[0]) + "\" on tftp server " + std::string(a[1]));
    const auto server = server_arg(a[1]);
    if (!server)
        return 1;
    const std::string url = lx::file_url("tftp", *server, a[0]);
    return fetch_and_install(url, url, nullptr);
}

int upgrade_ftp(const Args& a)
{
    if (a.size() != 4 || a[1] != "-")
        return 2;
    const std::string_view user = a[0], file = a[3];
    log("upgrade from \"" + std::string(file) + "\" on ftp server " + std::string(a[2]) + " as " + std::string(user) +
        " (password masked)");
    const auto login = login_from_stdin(user);
    if (!login)
        return fail("user name or password out of form");
    const auto server = server_arg(a[2]);
    if (!server)
        return 1;
    const std::string url = lx::file_url("ftp", *server, file);
    return fetch_and_install(url, url, &*login);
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

constexpr const char* kHelp =
    "Usage: ftpput -u USER -p - SERVER REMOTE LOCAL\n"
    "       ftpget -u USER -p - SERVER LOCAL REMOTE\n"
    "       verify-config.sh FILE\n"
    "       restore-configuration FILE\n"
    "       firmware-upgrade-wget URL\n"
    "       firmware-upgrade-tftp FILE SERVER\n"
    "       firmware-upgrade-ftp USER - SERVER FILE\n"
    "The device's maintenance utilities, one program installed under each\n"
    "name: the name it is started by picks the utility. A password argument is\n"
    "always \"-\": the password is the first line of standard input. LOCAL and\n"
    "FILE are device paths, resolved under the device root; a SERVER is HOST,\n"
    "HOST:PORT, [IPv6] or [IPv6]:PORT. Each run logs what it was asked to do\n"
    "and how it ended to var/log/messages, secrets masked; a failure's reason\n"
    "is one line on standard error.\n"
    "\n"
    "Options (alone):\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "Environment:\n"
    "  LUMBRIX_ROOT  the device root every device path lies under (default /)\n"
    "\n"
    "Exit status: 0 on success, 1 on failure, 2 for misuse.\n";

}  // namespace

int main(int argc, char** argv)
{
    std::string_view name = argc > 0 ? argv[0] : "";
    name = name.substr(name.rfind('/') + 1);
    // --help and --version stand alone; any other arguments are the
    // utility's own form. The upgrade URL is the operator's own text, so
    // there a lone "--help" stays a URL (and is refused as one).
    if (argc == 2 && std::string_view(argv[1]).starts_with("--") && name != "firmware-upgrade-wget") {
        const std::string shown(name);
        if (auto status = lx::parse_options(argc, argv, {shown.c_str(), kHelp}))
            return *status;
    }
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

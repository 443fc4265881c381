// "backup-configuration" and "restore-configuration": the saved
// configuration to and from an FTP server. The transfer, the check of a
// downloaded file and its restore are device utilities; a downloaded file is
// applied only after it was verified. Host, user name and remote file name
// are the operator's and go to the utilities as single arguments; the FTP
// password goes on the utility's standard input.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "command_table.h"
#include "config/conventions.h"
#include "device_root.h"
#include "handlers.h"
#include "system/utility.h"
#include "tokens.h"

namespace commands {

namespace {

constexpr std::string_view kDownload = "/tmp/config";

struct FtpRequest {
    std::string host, user, password, remote;
};

// Tokens 2 to 4, and the remote name from token 5 to the end (blanks kept).
std::optional<FtpRequest> ftp_request(std::string_view cmd, std::string_view path)
{
    auto host = shell::gettoken(cmd, 2);
    auto user = shell::gettoken(cmd, 3);
    auto password = shell::gettoken(cmd, 4);
    auto remote = shell::getspacedtoken(cmd, 5);
    if (!host || !user || !password || !remote || host->empty() || user->empty() || password->empty() ||
        remote->empty()) {
        shell::help(path);
        return std::nullopt;
    }
    return FtpRequest{*host, *user, *password, *remote};
}

}  // namespace

void backup_configuration(std::string& cmd)
{
    const auto r = ftp_request(cmd, "backup-configuration");
    constexpr std::string_view failed = "Unable to backup the configuration file";
    if (!r || !password_fits(r->password, failed))
        return;
    // A transfer that ran and failed is a failed backup as much as one that
    // could not start.
    report_transfer(
        run_transfer("/usr/local/bin/ftpput", {"-u", r->user, "-p", "-", r->host, r->remote, "/var/config"}, r->password),
        failed);
}

void restore_configuration(std::string& cmd)
{
    const auto r = ftp_request(cmd, "restore-configuration");
    constexpr std::string_view failed = "Unable to restore the configuration file";
    if (!r || !password_fits(r->password, failed))
        return;
    const std::string download(kDownload);
    const UtilityResult got =
        run_transfer("/usr/local/bin/ftpget", {"-u", r->user, "-p", "-", r->host, download, r->remote}, r->password);
    if (report_transfer(got, failed)) {
        struct stat st {};
        const bool sized = ::stat(lx::device_path(kDownload).c_str(), &st) == 0;
        if (const UtilityResult v = run_utility(Utility{"/usr/local/bin/verify-config.sh", {download}, std::nullopt}); v.status != 0) {
            say("Not a valid configuration file");
            if (!v.reason().empty())
                say(v.reason());
        } else if (run_utility("/usr/local/bin/restore-configuration", {download}) != 0) {
            say("Unable to restore the configuration file");
        } else {
            std::printf("Configuration restored from \"%s\" on %s (%lld bytes).\n", r->remote.c_str(),
                        r->host.c_str(), sized ? static_cast<long long>(st.st_size) : 0LL);
        }
    }
    // The download holds the device's sealed secrets: it does not stay.
    ::unlink(lx::device_path(kDownload).c_str());
}

}  // namespace commands

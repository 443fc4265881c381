// "firmware-upgrade", "firmware-upgrade-tftp" and "firmware-upgrade-ftp":
// the device's upgrade utilities fetch the image, verify it and install it;
// the handlers check the arguments and report the outcome. The operator's
// URL, addresses and file names reach the utilities as single arguments;
// the FTP password goes on the utility's standard input and is not printed.
#include <cstdio>
#include <string>

#include "command_table.h"
#include "config/conventions.h"
#include "handlers.h"
#include "system/utility.h"
#include "tokens.h"

namespace commands {

namespace {

// Tokens 2 .. count+1, or nothing after the usage when one is missing or "?".
std::optional<std::vector<std::string>> upgrade_arguments(std::string_view cmd, int count, std::string_view path)
{
    std::vector<std::string> args;
    for (int n = 2; n < count + 2; ++n) {
        auto arg = shell::gettoken(cmd, n);
        if (!arg || arg->empty() || *arg == "?") {
            shell::help(path);
            return std::nullopt;
        }
        args.push_back(std::move(*arg));
    }
    return args;
}

}  // namespace

void firmware_upgrade(std::string& cmd)
{
    // "?" is an URL like any other here: the utility refuses it.
    const auto url = shell::gettoken(cmd, 2);
    if (!url || url->empty()) {
        shell::help("firmware-upgrade");
        return;
    }
    report_transfer(run_transfer("/usr/local/bin/firmware-upgrade-wget", {*url}), "firmware_upgrade failed");
}

void firmware_upgrade_tftp(std::string& cmd)
{
    const auto a = upgrade_arguments(cmd, 2, "firmware-upgrade-tftp");
    if (!a)
        return;
    const std::string& server = (*a)[0];
    const std::string& file = (*a)[1];
    say(server);
    say(file);
    report_transfer(run_transfer("/usr/local/bin/firmware-upgrade-tftp", {file, server}),
                    "firmware upgrade from tftp-server failed");
}

void firmware_upgrade_ftp(std::string& cmd)
{
    const auto a = upgrade_arguments(cmd, 4, "firmware-upgrade-ftp");
    if (!a)
        return;
    const std::string& user = (*a)[0];
    const std::string& password = (*a)[1];
    const std::string& server = (*a)[2];
    const std::string& file = (*a)[3];
    say(user);
    say(server);
    say(file);
    constexpr std::string_view failed = "firmware upgrade from ftp-server failed";
    if (password_fits(password, failed))
        report_transfer(run_transfer("/usr/local/bin/firmware-upgrade-ftp", {user, "-", server, file}, password),
                        failed);
}

}  // namespace commands

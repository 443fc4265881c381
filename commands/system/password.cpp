// "password" and "restore-default-password": the administrator password.
// Both end the shell once the password is changed, so that the operator
// logs in again. The operator's password is escaped and sealed by the
// device's encryption tool before it is stored; it is never printed, logged
// or put on a command line. The factory password is taken sealed, as the
// factory file holds it.
#include <cctype>
#include <cstdio>
#include <string>

#include "command_table.h"
#include "config/conventions.h"
#include "dbcom.h"
#include "device_root.h"
#include "handlers.h"
#include "shell.h"
#include "tokens.h"

namespace commands {

namespace {

constexpr std::string_view kPasswordKey = "system:basicSettings:adminPasswd";
constexpr std::size_t kMaxPassword = 32;

bool too_long(std::string_view value)
{
    if (value.size() <= kMaxPassword)
        return false;
    say("string should be less than 32 characters");
    return true;
}

[[noreturn]] void end_after_change()
{
    say("Exiting as password is changed.");
    throw shell::EndShell{};
}

// The value of the factory file's first line naming the password, matched
// without regard to case; nothing when the file or the line is missing.
std::optional<std::string> factory_password()
{
    const auto line = shell::file_line_containing(lx::device_path("/etc/default-config"), "adminpasswd");
    if (!line)
        return std::nullopt;
    return shell::gettoken(*line, 2);
}

}  // namespace

void password(std::string& cmd)
{
    const auto arg = shell::getspacedtoken(cmd, 2);
    if (!arg || arg->empty() || *arg == "?") {
        shell::help("password");
        return;
    }
    if (arg->find_first_of(" \"'") != std::string::npos) {
        say("Error: quotes ( \" and ' ) and space are not accepted in password field");
        return;
    }
    if (too_long(*arg))
        return;
    const std::string sealed = dbcom::db_encrypt(shell::escape_valuestring(*arg));
    // An empty result is a failed encryption, never an empty password.
    if (sealed.empty()) {
        say("Unable to encrypt the password");
        return;
    }
    if (!write_and_save(kPasswordKey, sealed))
        return;
    end_after_change();
}

void default_password(std::string&)
{
    const auto value = factory_password();
    if (!value || value->empty()) {
        say("file /etc/default-config is not present");
        return;
    }
    if (too_long(*value))
        return;
    // Ends the shell whether or not the store took it; the error is shown.
    write_and_save(kPasswordKey, *value);
    end_after_change();
}

}  // namespace commands

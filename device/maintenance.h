// What the maintenance utilities share: logging of operator text, secrets
// on standard input, the checks a configuration file must pass before it is
// applied, and the reload of the configuration daemon. Transfers are in
// transfer.h, firmware images in firmware.h.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace lx {

// ---- logging ---------------------------------------------------------------

// Operator text fit for one log line: control characters become '?'.
std::string log_safe(std::string_view text);

// ---- secrets on standard input -----------------------------------------------

// The longest secret a utility takes on standard input.
inline constexpr std::size_t kMaxSecretBytes = 1024;

// The first line of `in` without its line end; empty when there is none.
// At most `limit` + 1 bytes are kept, so that an overlong line shows as
// longer than `limit`. Password arguments are "-": the password itself comes
// this way, so that it never shows on a command line.
std::string read_secret_line(std::FILE* in, std::size_t limit = kMaxSecretBytes);

// Reads a whole regular file of at most `limit` bytes.
std::optional<std::string> read_limited(const std::string& path, std::size_t limit);

// ---- configuration files ---------------------------------------------------

inline constexpr std::size_t kMaxConfigBytes = 1 << 20;

// Why `text` is not a configuration file this device can take, or nothing
// when it is: every line names a known key with a value of its type, every
// fixed key is present (a truncated file is refused), and every secret opens
// under this device's key.
std::optional<std::string> config_problem(std::string_view text);

// Asks this root's configuration daemon to drop unsaved changes and load
// var/config again, and returns once it has (or after a few seconds). False
// when no daemon of this root runs.
bool reload_confd();

}  // namespace lx

// What the simulated maintenance utilities share: the stand-in remote hosts,
// the checks a configuration file must pass before it is applied, the
// firmware image format and its installation, and the reload of the
// configuration daemon.
//
// The remote hosts never touch the network: host H of service S is the
// directory srv/S/H of the device root, and an FTP host's accounts, when it
// has any, are the "user password" lines of srv/ftp/H.users (outside the
// served tree). Host names, file names, URLs and passwords arrive from the
// operator and are untrusted: a name never leaves its host's directory, and
// a password is only compared, never logged.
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

// The first line of `in` without its line end; empty when there is none.
// Password arguments are "-": the password itself comes this way, so that it
// never shows on a command line.
std::string read_secret_line(std::FILE* in);

// ---- the stand-in remote hosts ---------------------------------------------

// The file `name` on `host` of `service` ("ftp", "tftp", "http"), or nothing
// when the host name is not a plain host name or address, the host does not
// exist, or the name would leave the host's directory. A leading "/" of the
// name is the host's root.
std::optional<std::string> served_path(std::string_view service, std::string_view host, std::string_view name);

// True when `user` may log in to FTP host `host` with `password`.
bool ftp_login(std::string_view host, std::string_view user, std::string_view password);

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

// ---- firmware images -------------------------------------------------------
//
// An image is a text header and the payload:
//   "LXFW1\n" "product P\n" "version V\n" "size N\n" "sha256 HEX\n" "\n" payload
// where N is the payload's length and HEX the lower-case SHA-256 of it.

inline constexpr std::size_t kMaxImageBytes = 16 << 20;

struct FirmwareInfo {
    std::string product, version;
};

std::string make_image(std::string_view product, std::string_view version, std::string_view payload);

// The image's product and version, or the reason it is refused in `why`:
// a header out of form, a payload of another length or digest, or another
// product than `product`.
std::optional<FirmwareInfo> check_image(std::string_view image, std::string_view product, std::string& why);

// The product identifier of this device (dev/mtd1); empty when unreadable.
std::string device_product();

// Verifies the image and installs it: the image becomes dev/mtd2 and its
// version this device's firmware version in etc/device-info (published from
// the daemon's next start). False with the reason in `why`.
bool install_image(std::string_view image, std::string& why);

}  // namespace lx

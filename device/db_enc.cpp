// db_enc encrypt | db_enc decrypt: the device's encryption tool. Reads the
// NUL-terminated text of tmp/enc_dec.txt under the device root and replaces
// the file's content with the sealed (or opened) text, under the device key
// etc/db_enc.key.
//
// The file's owner is the caller; it is never followed through a symbolic
// link and is left readable by its owner only. A text that this tool did not
// seal under this device's key decrypts to an empty file and exit status 1.
// The secret itself is never logged: the log line says only what was asked.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "device_root.h"
#include "fd.h"
#include "files.h"
#include "program.h"
#include "secretbox.h"

namespace {

constexpr std::size_t kMaxInput = 65536;

std::optional<std::string> read_text(int fd)
{
    std::string text;
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        text.append(buf, std::size_t(n));
        if (text.size() > kMaxInput)
            return std::nullopt;
    }
    return text.substr(0, text.find('\0'));
}

bool replace_content(int fd, const std::string& out)
{
    if (::ftruncate(fd, 0) != 0)
        return false;
    std::size_t done = 0;
    while (done < out.size()) {
        ssize_t n = ::pwrite(fd, out.data() + done, out.size() - done, off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

}  // namespace

constexpr lx::Program kProgram{"db_enc",
                                "Usage: db_enc encrypt|decrypt\n"
                                "The device's encryption tool: replaces the text of tmp/enc_dec.txt under\n"
                                "the device root with the same text sealed (encrypt) or opened (decrypt)\n"
                                "under the device's own key etc/db_enc.key. The file is left readable by\n"
                                "its owner only; the secret itself is never logged.\n"
                                "\n"
                                "Options:\n"
                                "  --help     print this help and exit\n"
                                "  --version  print the version and exit\n"
                                "\n"
                                "Environment:\n"
                                "  LUMBRIX_ROOT  the device root every device path lies under (default /)\n"
                                "\n"
                                "Exit status: 0 on success; 1 when the file is missing, the key unusable\n"
                                "or the text was not sealed under this key (the file is then emptied);\n"
                                "2 for misuse.\n"};

int main(int argc, char** argv)
{
    if (auto status = lx::parse_options(argc, argv, kProgram))
        return *status;
    const std::string mode = argc - optind == 1 ? argv[optind] : "";
    if (mode != "encrypt" && mode != "decrypt")
        return lx::usage_error("db_enc", "encrypt or decrypt expected");
    const std::string path = lx::device_path("/tmp/enc_dec.txt");
    dbcom::Fd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        lx::device_log("db_enc", mode + ": no exchange file");
        return 1;
    }
    ::fchmod(fd.get(), 0600);

    std::optional<std::string> text = read_text(fd.get());
    std::optional<std::string> key = lx::load_key(lx::device_path("/etc/db_enc.key"));
    std::optional<std::string> out;
    if (text && key)
        out = mode == "encrypt" ? lx::seal_secret(*key, *text) : lx::open_secret(*key, *text);

    const bool ok = out.has_value();
    replace_content(fd.get(), out.value_or(""));
    lx::device_log("db_enc", mode + (ok ? " done" : key ? " refused" : " refused: no usable device key"));
    return ok ? 0 : 1;
}

// db_enc encrypt | db_enc decrypt: the device's encryption tool. Reads the
// NUL-terminated text of tmp/enc_dec.txt under the device root and replaces
// the file's content with the sealed (or opened) text, under the device key
// etc/db_enc.key.
//
// db_enc decrypt-each: the file holds several sealed texts, each ended by a
// NUL; each is replaced by its opened text and a NUL, in order, a text that
// does not open by an empty one. A listing that masks many secrets thus
// starts the tool once.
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

// Enough for every secret a listing masks (about 70) at their longest.
constexpr std::size_t kMaxInput = 256 * 1024;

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
    return text;
}

// The texts of a decrypt-each input, each opened; nothing without a key.
std::optional<std::string> open_each(const std::string& key, std::string_view input)
{
    std::string out;
    while (!input.empty()) {
        const std::size_t end = input.find('\0');
        out += lx::open_secret(key, input.substr(0, end)).value_or("");
        out += '\0';
        if (end == std::string_view::npos)
            break;
        input.remove_prefix(end + 1);
    }
    return out;
}

// Written over the input, then cut to its length: a file cut to nothing
// first would be flushed to disk at its close (ext4), only to be removed by
// the caller a moment later.
bool replace_content(int fd, const std::string& out)
{
    std::size_t done = 0;
    while (done < out.size()) {
        ssize_t n = ::pwrite(fd, out.data() + done, out.size() - done, off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    // What could not be written leaves nothing of the input behind.
    return ::ftruncate(fd, off_t(done)) == 0 && done == out.size();
}

}  // namespace

constexpr lx::Program kProgram{"db_enc",
                                "Usage: db_enc encrypt|decrypt|decrypt-each\n"
                                "The device's encryption tool: replaces the text of tmp/enc_dec.txt under\n"
                                "the device root with the same text sealed (encrypt) or opened (decrypt)\n"
                                "under the device's own key etc/db_enc.key. With decrypt-each the file\n"
                                "holds several sealed texts, each ended by a NUL, and each is replaced by\n"
                                "its opened text and a NUL (empty when it does not open). The file is left\n"
                                "readable by its owner only; the secret itself is never logged.\n"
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
    lx::start_crypto_for_secrets_only();
    const std::string mode = argc - optind == 1 ? argv[optind] : "";
    if (mode != "encrypt" && mode != "decrypt" && mode != "decrypt-each")
        return lx::usage_error("db_enc", "encrypt, decrypt or decrypt-each expected");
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
    if (text && key && mode == "decrypt-each")
        out = open_each(*key, *text);
    else if (text && key) {
        const std::string_view one = std::string_view(*text).substr(0, text->find('\0'));
        out = mode == "encrypt" ? lx::seal_secret(*key, one) : lx::open_secret(*key, one);
    }

    const bool ok = out.has_value();
    replace_content(fd.get(), out.value_or(""));
    lx::device_log("db_enc", mode + (ok ? " done" : key ? " refused" : " refused: no usable device key"));
    return ok ? 0 : 1;
}

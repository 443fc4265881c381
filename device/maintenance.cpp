// Shared core of the simulated maintenance utilities; see maintenance.h.
#include "maintenance.h"

#include <openssl/evp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

#include "codec.h"
#include "device_root.h"
#include "fd.h"
#include "files.h"
#include "secretbox.h"
#include "settings.h"
#include "store.h"

namespace lx {

namespace fs = std::filesystem;

std::string log_safe(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    return out;
}

std::string read_secret_line(std::FILE* in)
{
    std::string line;
    for (int c; (c = std::fgetc(in)) != EOF && c != '\n';)
        line += static_cast<char>(c);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

namespace {

// A host name or an IPv4 or IPv6 address; never "." or "..", never an
// option, never a path.
bool plain_host(std::string_view host)
{
    if (host.empty() || host.size() > 253 || host.front() == '.' || host.front() == '-')
        return false;
    for (char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '-' || c == ':';
        if (!ok)
            return false;
    }
    return true;
}

bool inside(const fs::path& base, const fs::path& p)
{
    auto b = base.begin(), i = p.begin();
    for (; b != base.end(); ++b, ++i)
        if (i == p.end() || *i != *b)
            return false;
    return i != p.end();
}

}  // namespace

std::optional<std::string> served_path(std::string_view service, std::string_view host, std::string_view name)
{
    if (!plain_host(host) || name.empty())
        return std::nullopt;
    std::error_code ec;
    const fs::path base = fs::canonical(device_path("/srv/" + std::string(service) + "/" + std::string(host)), ec);
    if (ec || !fs::is_directory(base))
        return std::nullopt;
    fs::path rel = fs::path(std::string(name)).relative_path();
    for (const auto& part : rel)
        if (part == "..")
            return std::nullopt;
    // Resolving links as well: a link on the host must not lead out of it.
    const fs::path full = fs::weakly_canonical(base / rel, ec);
    if (ec || !inside(base, full))
        return std::nullopt;
    return full.string();
}

bool ftp_login(std::string_view host, std::string_view user, std::string_view password)
{
    if (!plain_host(host) || user.empty())
        return false;
    auto accounts = read_file(device_path("/srv/ftp/" + std::string(host) + ".users"));
    if (!accounts)
        return true;  // an open server takes any login
    std::istringstream lines(*accounts);
    std::string line;
    while (std::getline(lines, line)) {
        const auto blank = line.find(' ');
        if (blank != std::string::npos && line.substr(0, blank) == user && line.substr(blank + 1) == password)
            return true;
    }
    return false;
}

std::optional<std::string> read_limited(const std::string& path, std::size_t limit)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || std::size_t(st.st_size) > limit)
        return std::nullopt;
    auto text = read_file(path);
    if (!text || text->size() > limit)
        return std::nullopt;
    return text;
}

// ---- configuration files ---------------------------------------------------

std::optional<std::string> config_problem(std::string_view text)
{
    if (text.size() > kMaxConfigBytes)
        return "larger than a configuration file can be";
    if (text.find('\0') != std::string_view::npos)
        return "not a text file";
    // Loaded as the daemon loads var/config, but where the daemon skips a
    // bad line, a file that is to replace the configuration is refused.
    confd::Settings settings;
    std::vector<std::string> problems;
    settings.overlay(text, problems);
    if (!problems.empty())
        return problems.front();

    const auto key = load_key(device_path("/etc/db_enc.key"));
    std::set<std::string, std::less<>> present;
    for (std::string_view l : confd::request_lines(text)) {
        confd::LineParts p = confd::split_line(l);
        const confd::KeyDef* def = confd::find_key(p.name);
        if (def && confd::is_secret(*def->type) && !p.value.empty() && (!key || !open_secret(*key, p.value)))
            return "secret " + p.name + " was not sealed by this device";
        present.insert(std::move(p.name));
    }
    for (const confd::KeyDef& def : confd::key_defs())
        if (!present.contains(def.key))
            return "setting " + def.key + " missing";
    return std::nullopt;
}

namespace {

// Waits for `fd` to become readable and reads; -1 on error or time-out.
ssize_t read_within(int fd, void* buf, std::size_t n, int ms)
{
    pollfd p{fd, POLLIN, 0};
    for (;;) {
        const int r = ::poll(&p, 1, ms);
        if (r < 0 && errno == EINTR)
            continue;  // interrupted: wait again (the limit restarts, harmlessly)
        if (r <= 0)
            return -1;
        const ssize_t got = ::read(fd, buf, n);
        if (got < 0 && errno == EINTR)
            continue;
        return got;
    }
}

// A connection to the daemon's get channel on which one request has been
// answered, so that the daemon holds it as one of its own; empty otherwise.
dbcom::Fd served_connection()
{
    dbcom::Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = device_path("/tmp/confd_get");
    if (!fd || path.size() >= sizeof addr.sun_path)
        return {};
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        return {};
    auto request = dbcom::dbcom_build_request("", "", dbcom::kOpGet, 0, 0, 1, "system:basicSettings:apName\n");
    if (!request || ::send(fd.get(), request->message.data(), request->message.size(), MSG_NOSIGNAL) !=
                        ssize_t(request->message.size()))
        return {};
    char buf[256];
    return read_within(fd.get(), buf, sizeof buf, 5000) > 0 ? std::move(fd) : dbcom::Fd();
}

}  // namespace

bool reload_confd()
{
    auto text = read_file(device_path("/var/run/confd.pid"));
    const long pid = text ? std::strtol(text->c_str(), nullptr, 10) : 0;
    if (pid <= 1)
        return false;
    // Only this root's daemon: the pid must name a running confd.
    auto comm = read_file("/proc/" + std::to_string(pid) + "/comm");
    if (!comm || (*comm != "confd\n" && *comm != "confd"))
        return false;
    dbcom::Fd watch = served_connection();
    if (::kill(pid_t(pid), SIGHUP) != 0)
        return false;
    // The reload closes every connection the daemon holds: once ours is
    // closed, the daemon runs the new configuration, and a save the shell
    // sends next cannot write the old one back over it.
    char buf[4096];
    while (watch && read_within(watch.get(), buf, sizeof buf, 5000) > 0) {
        // the rest of the answer, or anything else: the close is what counts
    }
    return true;
}

// ---- firmware images -------------------------------------------------------

namespace {

constexpr std::string_view kMagic = "LXFW1";

std::string sha256_hex(std::string_view data)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(data.data(), data.size(), md, &len, EVP_sha256(), nullptr) != 1)
        return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < len; ++i) {
        out += kHex[md[i] >> 4];
        out += kHex[md[i] & 15];
    }
    return out;
}

// A product or version word: what device-info can hold as it stands.
bool plain_word(std::string_view w)
{
    if (w.empty() || w.size() > 32)
        return false;
    for (char c : w)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
              c == '_'))
            return false;
    return true;
}

// The value of header line "name value", advancing `rest` past it.
std::optional<std::string> header_field(std::string_view& rest, std::string_view name)
{
    const auto nl = rest.find('\n');
    if (nl == std::string_view::npos)
        return std::nullopt;
    std::string_view line = rest.substr(0, nl);
    rest.remove_prefix(nl + 1);
    if (line.size() <= name.size() || line.substr(0, name.size()) != name || line[name.size()] != ' ')
        return std::nullopt;
    return std::string(line.substr(name.size() + 1));
}

}  // namespace

std::string make_image(std::string_view product, std::string_view version, std::string_view payload)
{
    std::string image = std::string(kMagic) + "\nproduct " + std::string(product) + "\nversion " +
                        std::string(version) + "\nsize " + std::to_string(payload.size()) + "\nsha256 " +
                        sha256_hex(payload) + "\n\n";
    image += payload;
    return image;
}

std::optional<FirmwareInfo> check_image(std::string_view image, std::string_view product, std::string& why)
{
    std::string_view rest = image;
    if (rest.substr(0, kMagic.size() + 1) != std::string(kMagic) + "\n") {
        why = "not a firmware image";
        return std::nullopt;
    }
    rest.remove_prefix(kMagic.size() + 1);
    auto prod = header_field(rest, "product");
    auto version = header_field(rest, "version");
    auto size = header_field(rest, "size");
    auto digest = header_field(rest, "sha256");
    if (!prod || !version || !size || !digest || rest.empty() || rest.front() != '\n' || !plain_word(*prod) ||
        !plain_word(*version) || size->empty() || size->size() > 9 ||
        size->find_first_not_of("0123456789") != std::string::npos) {
        why = "damaged image header";
        return std::nullopt;
    }
    rest.remove_prefix(1);
    if (rest.size() != std::stoul(*size) || sha256_hex(rest) != *digest) {
        why = "image damaged: its length or checksum does not match";
        return std::nullopt;
    }
    if (*prod != product) {
        why = "image for product " + *prod + ", not for " + std::string(product);
        return std::nullopt;
    }
    return FirmwareInfo{*prod, *version};
}

std::string device_product()
{
    std::istringstream lines(read_file(device_path("/dev/mtd1")).value_or(""));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find("productid") == std::string::npos)
            continue;
        std::istringstream fields(line);
        std::string a, b, c;
        fields >> a >> b >> c;
        return c;
    }
    return {};
}

bool install_image(std::string_view image, std::string& why)
{
    const std::string product = device_product();
    if (product.empty()) {
        why = "the device's product identifier is unreadable";
        return false;
    }
    auto info = check_image(image, product, why);
    if (!info)
        return false;
    if (!write_file_atomic(device_path("/dev/mtd2"), image, 0600)) {
        why = "cannot write the firmware partition";
        return false;
    }
    const std::string facts_path = device_path("/etc/device-info");
    std::istringstream lines(read_file(facts_path).value_or(""));
    std::string line, facts;
    constexpr std::string_view kVersionKey = "system:monitor:sysVersion ";
    while (std::getline(lines, line))
        if (line.rfind(kVersionKey, 0) != 0)
            facts += line + "\n";
    facts += std::string(kVersionKey) + info->version + "\n";
    if (!write_file_atomic(facts_path, facts, 0644)) {
        why = "cannot record the firmware version";
        return false;
    }
    return true;
}

}  // namespace lx

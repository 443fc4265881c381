// mkroot DIR: makes DIR a freshly reset simulated device root: the menu
// tree, the factory configuration and a working copy of it, the device's
// fixed facts and manufacturing record, the device utilities, an empty
// system log, the per-device encryption key, and the vendor's firmware key
// pair: the public half at etc/firmware.pub, which the device trusts, the
// private half beside the root as DIR.vendor-key.pem, where the device never
// reads or serves it and `mkfw sign` can use it.
//
// A device keeps its identity across a reset: an existing key, device-info,
// manufacturing record and firmware key are kept, everything else is
// written afresh.
//
// mkroot --provision DIR gives an installed root what only the device itself
// may hold (identity, key, factory and working configuration, log) where it
// is missing, and changes nothing that is there: an installed tree carries
// no key or secret shared by every device.
// Factory secrets (the administrator password, the pre-shared key) are
// random per device and reach the files only sealed under the device key;
// they are never printed.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "codec.h"
#include "files.h"
#include "journal.h"
#include "firmware.h"
#include "menutree.h"
#include "program.h"
#include "secretbox.h"
#include "settings.h"

namespace {

namespace fs = std::filesystem;

bool make_dirs(const std::string& path)
{
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) {
        std::fprintf(stderr, "mkroot: %s: %s\n", path.c_str(), ec.message().c_str());
        return false;
    }
    return true;
}

std::string hex_mac(const unsigned char b[6])
{
    char s[18];
    std::snprintf(s, sizeof s, "%02X-%02X-%02X-%02X-%02X-%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
    return s;
}

std::string kv_line(std::string_view k, std::string_view v)
{
    return dbcom::escape_name(k) + ' ' + dbcom::escape_value(v) + '\n';
}

// Identity: locally administered addresses (wired first, the radio next),
// a serial number, the region this device is sold for.
bool write_identity(const std::string& root, bool provision)
{
    const std::string info = root + "/etc/device-info";
    const std::string mtd = root + "/dev/mtd1";
    // A provisioned device never has a record replaced, even a lone one.
    if (provision ? fs::exists(info) || fs::exists(mtd) : fs::exists(info) && fs::exists(mtd))
        return true;
    unsigned char mac[6] = {0x02, 0x4C, 0x58, 0, 0, 0};
    unsigned char rnd[8];
    if (!lx::random_bytes(rnd, sizeof rnd))
        return false;
    std::memcpy(mac + 3, rnd, 3);
    mac[5] &= 0xFE;  // the radio takes the next address
    const std::string eth = hex_mac(mac);
    mac[5] |= 0x01;
    const std::string wlan = hex_mac(mac);
    char serial[16];
    std::snprintf(serial, sizeof serial, "LX%02u%08u", unsigned(rnd[3]) % 100,
                  (unsigned(rnd[4]) << 16 | unsigned(rnd[5]) << 8 | rnd[6]) % 100000000u);
    const std::string product = "LX2400";
    const std::string version = "V1.4.2";
    const std::string region = "WW";

    std::string facts =
        kv_line("system:monitor:region", region) + kv_line("system:monitor:productId", product) +
        kv_line("system:monitor:sysSerialNumber", serial) + kv_line("system:monitor:sysVersion", version) +
        kv_line("system:monitor:macAddress:wlan0", wlan) + kv_line("system:monitor:ethernetMacAddress", eth);
    std::string record = "LXMD1\nproductid = " + product + "\nserialno = " + serial + "\nmacaddr = " + eth +
                         "\nregion = " + region + "\nhwversion = B1\n";
    return lx::write_file_atomic(info, facts, 0644) && lx::write_file_atomic(mtd, record, 0600);
}

std::vector<std::pair<std::string, std::string>> device_info(const std::string& root)
{
    std::vector<std::pair<std::string, std::string>> facts;
    const std::string text = lx::read_file(root + "/etc/device-info").value_or("");
    std::string_view rest = text;
    while (!rest.empty()) {
        dbcom::NameValue nv = dbcom::parse_namevalue(rest);
        if (nv.name)
            facts.emplace_back(*nv.name, nv.value.value_or(""));
        if (!nv.rest)
            break;
        rest.remove_prefix(*nv.rest);
    }
    return facts;
}

std::string fact(const std::vector<std::pair<std::string, std::string>>& facts, std::string_view key)
{
    for (const auto& [k, v] : facts)
        if (k == key)
            return v;
    return {};
}

bool write_config(const std::string& root, bool provision)
{
    const std::string key_path = root + "/etc/db_enc.key";
    if (provision && fs::exists(root + "/etc/default-config"))
        return true;
    if (!fs::exists(key_path) && !lx::create_key(key_path))
        return false;
    auto key = lx::load_key(key_path);
    if (!key)
        return false;
    // The factory password stays short: its restore accepts 32 characters.
    auto admin = lx::seal_secret(*key, lx::random_alnum(8));
    auto psk = lx::seal_secret(*key, lx::random_alnum(16));
    if (!admin || !psk)
        return false;
    const auto info = device_info(root);
    confd::FactoryFacts facts{fact(info, "system:monitor:macAddress:wlan0"), *psk, *admin,
                              [&](std::string_view plain) { return lx::seal_secret(*key, plain); }, info};
    std::string text;
    for (const auto& [k, v] : confd::factory_settings(facts))
        text += kv_line(k, v);
    // The factory file holds sealed secrets too: the owner's alone, as the
    // working copy is.
    if (!lx::write_file_atomic(root + "/etc/default-config", text, 0600))
        return false;
    if (provision && fs::exists(root + "/var/config"))
        return true;
    confd::forget_journal(root + "/var/config");
    return lx::write_file_atomic(root + "/var/config", text, 0600);
}

bool write_vendor_keys(const std::string& root)
{
    const std::string pub = root + "/etc/firmware.pub";
    if (fs::exists(pub))
        return true;
    const lx::Pkey key = lx::generate_key();
    return key && lx::write_private_key(*key, root + ".vendor-key.pem") && lx::write_public_key(*key, pub);
}

// The device utilities are built beside mkroot.
bool install_utilities(const std::string& root)
{
    std::error_code ec;
    const fs::path here = fs::read_symlink("/proc/self/exe", ec).parent_path();
    const std::pair<const char*, const char*> tools[] = {{"db_enc", "/usr/local/bin/db_enc"},
                                                         {"printmd", "/usr/local/bin/printmd"},
                                                         {"date_sh", "/usr/local/bin/date.sh"},
                                                         {"reboot", "/sbin/reboot"},
                                                         {"maintenance", "/usr/local/bin/ftpput"},
                                                         {"maintenance", "/usr/local/bin/ftpget"},
                                                         {"maintenance", "/usr/local/bin/verify-config.sh"},
                                                         {"maintenance", "/usr/local/bin/restore-configuration"},
                                                         {"maintenance", "/usr/local/bin/firmware-upgrade-wget"},
                                                         {"maintenance", "/usr/local/bin/firmware-upgrade-tftp"},
                                                         {"maintenance", "/usr/local/bin/firmware-upgrade-ftp"}};
    for (const auto& [name, dest] : tools) {
        const fs::path from = here / name;
        if (!fs::exists(from)) {
            std::fprintf(stderr, "mkroot: %s not built, not installed\n", name);
            continue;
        }
        fs::copy_file(from, root + dest, fs::copy_options::overwrite_existing, ec);
        if (ec || ::chmod((root + dest).c_str(), 0755) != 0) {
            std::fprintf(stderr, "mkroot: %s: %s\n", dest, ec ? ec.message().c_str() : std::strerror(errno));
            return false;
        }
    }
    return true;
}

constexpr lx::Program kProgram{
    "mkroot",
    "Usage: mkroot [--refresh | --provision] DIR\n"
    "Makes DIR a freshly reset simulated device root: the menu tree, the\n"
    "factory configuration and a working copy of it, the device's identity and\n"
    "manufacturing record, the device utilities (copied from beside mkroot),\n"
    "an empty system log, the device's own encryption key and a firmware key\n"
    "pair (the private half beside DIR as DIR.vendor-key.pem). An existing\n"
    "identity and keys are kept; everything else is written afresh.\n"
    "\n"
    "Options:\n"
    "  --refresh    keep the configuration and log; renew the utilities and the\n"
    "               menu tree from this build\n"
    "  --provision  only add what DIR lacks of the device's own (identity, key,\n"
    "               factory and working configuration, log); change nothing\n"
    "  --help       print this help and exit\n"
    "  --version    print the version and exit\n"
    "\n"
    "A DIR that begins with \"-\" is refused: write ./-NAME.\n"
    "\n"
    "Exit status: 0 on success, 1 when DIR cannot be written, 2 for misuse.\n"};

}  // namespace

int main(int argc, char** argv)
{
    bool provision = false, refresh = false;
    static constexpr option kOwn[] = {{"provision", no_argument, nullptr, 'p'}, {"refresh", no_argument, nullptr, 'r'}};
    auto status = lx::parse_options(argc, argv, kProgram, kOwn, [&](int code, const char*) {
        (code == 'p' ? provision : refresh) = true;
        return true;
    });
    if (status)
        return *status;
    if (provision && refresh)
        return lx::usage_error("mkroot", "--provision and --refresh exclude each other");
    if (argc - optind != 1 || argv[optind][0] == '\0')
        return lx::usage_error("mkroot", "one device root DIR expected");
    // A mistyped option must not become a device root of that name.
    if (argv[optind][0] == '-')
        return lx::usage_error("mkroot", std::string("'") + argv[optind] + "' looks like an option; write ./" +
                                             argv[optind] + " for a folder of that name");
    std::string root = argv[optind];
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    // Provisioning needs only the first five.
    const char* const dirs[] = {"/etc", "/var/log", "/var/run", "/tmp", "/dev", "/etc/ssl", "/sbin", "/usr/local/bin",
                                "/home/cli/menu"};
    for (const char* sub : std::span(dirs).first(provision ? 5 : std::size(dirs)))
        if (!make_dirs(root + sub))
            return 1;
    // The firmware key an installed device trusts is the vendor's, installed
    // with it; provisioning never makes one.
    if (!write_identity(root, provision) || (!refresh && !write_config(root, provision)) ||
        (!provision && !write_vendor_keys(root))) {
        std::fprintf(stderr, "mkroot: %s: cannot write the device's identity, configuration or firmware key\n",
                     argv[optind]);
        return 1;
    }
    const std::string log = root + "/var/log/messages";
    if (provision)
        return fs::exists(log) || lx::write_file_atomic(log, "", 0640) ? 0 : 1;
    if (!install_utilities(root) || (!refresh && !lx::write_file_atomic(log, "", 0640)))
        return 1;
    return shell::write_menu_tree(root + "/home/cli/menu") ? 0 : 1;
}

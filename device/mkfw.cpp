// mkfw: the vendor's firmware tool. Makes Ed25519 key pairs and signed
// images that the device's upgrade utilities accept (firmware.h).
#include <getopt.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "files.h"
#include "firmware.h"
#include "maintenance.h"

namespace {

// Printed on standard output for --help and on standard error after every usage error.
constexpr const char* kUsage =
    "usage: mkfw keygen PRIVATE.pem PUBLIC.pem\n"
    "       mkfw sign --key PRIVATE.pem --product P --version V PAYLOAD OUT\n"
    "       mkfw --help | --version\n";

// Every misuse of mkfw ends here: the reason, then the usage text, on standard error, and exit
// status 2.
int usage_error(const char* why)
{
    std::fprintf(stderr, "mkfw: %s\n%s", why, kUsage);
    return 2;
}

// argv starts at the word "keygen", so argc 3 means exactly the private and the public key path.
int keygen(int argc, char** argv)
{
    if (argc != 3)
        return usage_error("keygen takes a private and a public key file");
    const std::string priv = argv[1], pub = argv[2];
    // A vendor key is never replaced by accident: images signed with it
    // would no longer install.
    for (const std::string& path : {priv, pub})
        if (::access(path.c_str(), F_OK) == 0) {
            std::fprintf(stderr, "mkfw: %s exists; not replaced\n", path.c_str());
            return 1;
        }
    // Both paths were checked before any key is made, so a refused run writes nothing. A failure
    // to generate or to write either half exits with status 1.
    const lx::Pkey key = lx::generate_key();
    if (!key || !lx::write_private_key(*key, priv) || !lx::write_public_key(*key, pub)) {
        std::fprintf(stderr, "mkfw: cannot write the key pair\n");
        return 1;
    }
    return 0;
}

// argv starts at the word "sign", so the options begin at argv[1].
int sign(int argc, char** argv)
{
    static const option kOptions[] = {{"key", required_argument, nullptr, 'k'},
                                      {"product", required_argument, nullptr, 'p'},
                                      {"version", required_argument, nullptr, 'v'},
                                      {nullptr, 0, nullptr, 0}};
    std::string key_path, product, version;
    // main's own getopt_long pass moved optind. Setting it to 1 starts this scan again at argv[1]
    // of the shifted array.
    optind = 1;
    // "+" stops at the first operand. For example, "sign --key k --product P --version V in out"
    // leaves optind at 7 of 9, which is the two operands.
    for (int c; (c = getopt_long(argc, argv, "+k:p:v:", kOptions, nullptr)) != -1;) {
        switch (c) {
        case 'k': key_path = optarg; break;
        case 'p': product = optarg; break;
        case 'v': version = optarg; break;
        default: return usage_error("unknown option of sign");
        }
    }
    // All three options are required, with exactly two operands after them: the payload and the
    // output file.
    if (key_path.empty() || product.empty() || version.empty() || argc - optind != 2)
        return usage_error("sign needs --key, --product, --version, the payload and the output file");
    if (!lx::plain_word(product) || !lx::plain_word(version)) {
        std::fprintf(stderr, "mkfw: product and version are 1 to 32 letters, digits, '.', '-' or '_'\n");
        return 1;
    }
    const lx::Pkey key = lx::read_private_key(key_path);
    if (!key) {
        std::fprintf(stderr, "mkfw: %s: not an Ed25519 private key in PEM form\n", key_path.c_str());
        return 1;
    }
    const std::string payload_path = argv[optind], out_path = argv[optind + 1];
    // The payload limit is 4096 bytes under kMaxImageBytes. A payload over it gets the same
    // message as an unreadable one.
    const auto payload = lx::read_limited(payload_path, lx::kMaxImageBytes - 4096);
    if (!payload) {
        std::fprintf(stderr, "mkfw: %s: unreadable, or larger than an image can hold\n", payload_path.c_str());
        return 1;
    }
    const auto image = lx::make_image(product, version, *payload, *key);
    // Signing and writing fail with the same message. The image is written whole or not at all,
    // readable by everyone.
    if (!image || !lx::write_file_atomic(out_path, *image, 0644)) {
        std::fprintf(stderr, "mkfw: cannot sign or write %s\n", out_path.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

// Only --help and --version belong to mkfw itself. Everything from the subcommand on is handed
// over unparsed.
int main(int argc, char** argv)
{
    static const option kOptions[] = {{"help", no_argument, nullptr, 'h'},
                                      {"version", no_argument, nullptr, 'V'},
                                      {nullptr, 0, nullptr, 0}};
    // "+": options after the subcommand are the subcommand's own.
    for (int c; (c = getopt_long(argc, argv, "+h", kOptions, nullptr)) != -1;) {
        switch (c) {
        case 'h': std::fputs(kUsage, stdout); return 0;
        case 'V': std::printf("mkfw %s\n", LX_VERSION); return 0;
        default: std::fputs(kUsage, stderr); return 2;
        }
    }
    // Options alone, with no subcommand after them, are a usage error.
    if (optind >= argc)
        return usage_error("no command given");
    const std::string cmd = argv[optind];
    // The subcommand gets argv shifted so its own argv[0] is the command word.
    if (cmd == "keygen")
        return keygen(argc - optind, argv + optind);
    if (cmd == "sign")
        return sign(argc - optind, argv + optind);
    return usage_error(("unknown command " + cmd).c_str());
}

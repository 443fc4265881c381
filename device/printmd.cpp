// printmd PATH: prints the device's manufacturing record, one "name = value"
// line per fact (the product identifier is the third field of its line).
// PATH is a device path ("/dev/mtd1") and is resolved under the device root;
// a relative path or one that climbs with ".." is refused.
#include <cstdio>
#include <string>

#include "device_root.h"
#include "files.h"
#include "program.h"

namespace {

constexpr lx::Program kProgram{"printmd",
                               "Usage: printmd /dev/mtdN\n"
                               "Prints the device's manufacturing record, one \"name = value\" line per\n"
                               "fact. The path is a device path, resolved under the device root.\n"
                               "\n"
                               "Options:\n"
                               "  --help     print this help and exit\n"
                               "  --version  print the version and exit\n"
                               "\n"
                               "Environment:\n"
                               "  LUMBRIX_ROOT  the device root every device path lies under (default /)\n"
                               "\n"
                               "Exit status: 0 on success, 1 when there is no record, 2 for misuse.\n"};

}  // namespace

int main(int argc, char** argv)
{
    if (auto status = lx::parse_options(argc, argv, kProgram))
        return *status;
    const std::string arg = argc - optind == 1 ? argv[optind] : "";
    if (arg.empty() || arg.front() != '/' || arg.find("..") != std::string::npos) {
        std::fprintf(stderr, "usage: printmd /dev/mtdN\n");
        return 2;
    }
    lx::device_log("printmd", "print " + arg);
    auto record = lx::read_file(lx::device_path(arg));
    if (!record || !record->starts_with("LXMD1\n")) {
        std::fprintf(stderr, "printmd: %s: no manufacturing record\n", arg.c_str());
        return 1;
    }
    std::fwrite(record->data() + 6, 1, record->size() - 6, stdout);
    return 0;
}

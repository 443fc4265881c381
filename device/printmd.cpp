// printmd PATH: prints the device's manufacturing record, one "name = value"
// line per fact (the product identifier is the third field of its line).
// PATH is a device path ("/dev/mtd1") and is resolved under the device root;
// a relative path or one that climbs with ".." is refused.
#include <cstdio>
#include <string>

#include "device_root.h"
#include "files.h"

int main(int argc, char** argv)
{
    const std::string arg = argc == 2 ? argv[1] : "";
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

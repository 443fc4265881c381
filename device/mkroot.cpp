// mkroot DIR: makes DIR a freshly reset simulated device root.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "menutree.h"

namespace {

bool make_dirs(const std::string& path)
{
    std::string partial;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || (path[i] == '/' && i > 0)) {
            partial = path.substr(0, i);
            if (::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) {
                std::fprintf(stderr, "mkroot: %s: %s\n", partial.c_str(), std::strerror(errno));
                return false;
            }
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkroot DIR\n");
        return 2;
    }
    const std::string root = argv[1];
    for (const char* sub : {"/etc", "/var/log", "/tmp", "/dev", "/sbin", "/usr/local/bin", "/home/cli/menu"})
        if (!make_dirs(root + sub))
            return 1;
    return shell::write_menu_tree(root + "/home/cli/menu") ? 0 : 1;
}

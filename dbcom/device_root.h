// Every absolute device path lives beneath the device root named by
// LUMBRIX_ROOT ("/" when unset, as on the real device). Nothing outside it is
// ever touched.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

namespace lx {

// The root without a trailing slash ("" for "/").
inline const std::string& device_root()
{
    static const std::string root = [] {
        const char* env = std::getenv("LUMBRIX_ROOT");
        std::string r = (env && *env) ? env : "";
        while (!r.empty() && r.back() == '/')
            r.pop_back();
        return r;
    }();
    return root;
}

// "/var/config" -> "$LUMBRIX_ROOT/var/config".
inline std::string device_path(std::string_view absolute)
{
    std::string p = device_root();
    p += absolute;
    return p;
}

}  // namespace lx

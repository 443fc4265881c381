/*
 * Supplies the simulated device the display tests use, with its identity fixed, and two helpers
 * that mask text which changes with the clock. identity puts a fixed block of monitor lines first
 * and then appends the caller's facts, so the neighbours and stations derived from the identity
 * stay known.
 */
#include "device.h"

#include <regex>

namespace sstest {

namespace {

// The wired address in lower case: the display shows it in capitals.
const char* const kIdentity = "system:monitor:region WW\n"
                              "system:monitor:productId LX2400\n"
                              "system:monitor:sysSerialNumber LX0012345678\n"
                              "system:monitor:sysVersion V1.4.2\n"
                              "system:monitor:macAddress:wlan0 02-4C-58-12-34-57\n"
                              "system:monitor:ethernetMacAddress 02-4c-58-12-34-56\n";

lxtest::DeviceFacts identity(const Settings& facts)
{
    lxtest::DeviceFacts f;
    f.device_info = kIdentity;
    // Each fact becomes a "key value" line after the fixed block.
    for (const auto& [k, v] : facts)
        f.device_info += k + " " + v + "\n";
    return f;
}

}  // namespace

Device::Device(const Settings& facts) : lxtest::Device(identity(facts)) {}

std::string mask_date(std::string text)
{
    // Matches a tab-led line of weekday, month, blank-padded day, time, UTC offset and four-digit
    // year.
    static const std::regex date(
        R"(\t[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] \d\d:\d\d:\d\d UTC[+-]\d\d:\d\d \d{4}\n)");
    return std::regex_replace(text, date, "\t<date>\n");
}

std::string mask_after(std::string text, const std::string& prefix)
{
    std::size_t pos = 0;
    while ((pos = text.find(prefix, pos)) != std::string::npos) {
        // Only a prefix at a line start counts; the same text inside a line is left alone.
        if (pos == 0 || text[pos - 1] == '\n') {
            std::size_t start = pos + prefix.size();
            // On a last line with no newline, end is npos and the replacement runs to the end of
            // the text.
            std::size_t end = text.find('\n', start);
            text.replace(start, end - start, "#");
        }
        // Moving past the prefix skips the "#" just written, so it is never rescanned.
        pos += prefix.size();
    }
    return text;
}

}  // namespace sstest

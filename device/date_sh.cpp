// usr/local/bin/date.sh: prints the date and time in the device's configured
// time zone (var/config: system:timeSettings:timeZone, the index into the
// shell's time-zone list, and daylightSaving, one hour ahead when on).
// Reads the saved configuration only; prints one line.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "device_root.h"
#include "files.h"
#include "program.h"
#include "store.h"

namespace {

// Standard-time offsets from UTC in minutes, in the order of the shell's
// 280 time zones.
constexpr std::array<int, 280> kOffsetMinutes = {
    270,  60,   60,   -660, 60,   60,   -240, -240, -180, 240,  -240, 630,  600,  570,  600,  570,  600,  480,  60,
    240,  -300, 180,  360,  -240, 180,  60,   -360, 60,   -240, 360,  -240, -240, 60,   120,  -180, -120, -300, -240,
    -240, 480,  120,  0,    390,  120,  420,  60,   -240, -360, -300, -420, -210, -480, -360, -60,  -300, 60,   60,
    -240, -360, 480,  420,  390,  -300, 60,   -600, -360, 0,    60,   -300, -240, 120,  60,   60,   180,  -240, -240,
    -300, -360, 120,  -360, 60,   180,  120,  180,  0,    720,  120,  60,   -180, -600, 60,   0,    240,  60,   0,
    60,   120,  -60,  -240, -240, -240, 600,  -360, 0,    -240, -300, -600, -360, 480,  60,   0,    330,  480,  540,
    420,  210,  180,  0,    120,  60,   -300, 540,  -600, 180,  -240, 300,  180,  720,  180,  360,  420,  120,  120,
    -240, 120,  0,    120,  60,   120,  60,   480,  60,   180,  120,  480,  300,  0,    60,   600,  -240, 0,    240,
    180,  -360, -480, -420, -660, 120,  60,   480,  60,   -240, 60,   120,  120,  720,  345,  -240, 60,   660,  660,
    720,  765,  -360, 60,   60,   -660, 660,  540,  60,   240,  300,  540,  -300, 600,  -240, -300, 480,  -480, 60,
    -60,  0,    -240, 180,  240,  120,  180,  120,  660,  720,  180,  240,  300,  360,  420,  480,  540,  600,  120,
    -180, 60,   0,    180,  0,    60,   240,  0,    480,  60,   60,   660,  180,  120,  -120, 540,  60,   0,    330,
    0,    -240, -240, -240, 120,  -180, 120,  60,   60,   180,  -600, 480,  300,  180,  420,  0,    780,  -240, 60,
    180,  300,  -300, 720,  180,  120,  180,  240,  0,    -180, -240, -540, -600, -420, -360, -300, -300, -420, -480,
    300,  660,  60,   -240, 420,  720,  720,  780,  -240, 180,  120,  60,   120,  120,
};

// Returns the value of the first line whose name equals `key`, so a duplicate key later in the
// file is ignored; an empty string when no line matches, which is also what an empty `config`
// gives.
std::string setting(const std::string& config, std::string_view key)
{
    for (std::string_view l : confd::request_lines(config)) {
        confd::LineParts p = confd::split_line(l);
        if (p.name == key)
            return p.value;
    }
    return {};
}

constexpr const char* kHelp =
    "Usage: date.sh\n"
    "Prints the date and time in the device's configured time zone, one line,\n"
    "from the saved configuration (var/config).\n"
    "\n"
    "Options:\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "Environment:\n"
    "  LUMBRIX_ROOT  the device root every device path lies under (default /)\n"
    "\n"
    "Exit status: 0; 2 for misuse.\n";

}  // namespace

int main(int argc, char** argv)
{
    // Installed as date.sh, built as date_sh: the name it runs under.
    const std::string name = std::filesystem::path(argc > 0 ? argv[0] : "date.sh").filename();
    // A status comes back when the options were handled or misused, and main returns it as is;
    // otherwise the operands start at optind.
    if (auto status = lx::parse_options(argc, argv, {name.c_str(), kHelp}))
        return *status;
    if (optind < argc)
        return lx::usage_error(name, "no arguments expected");
    lx::device_log("date.sh", "print the date");
    // An unreadable var/config becomes empty text, so both settings below read as empty.
    const std::string config = lx::read_file(lx::device_path("/var/config")).value_or("");
    // Empty or non-numeric text makes strtol return 0, so a missing zone setting selects entry 0
    // of the table, not UTC.
    const long zone = std::strtol(setting(config, "system:timeSettings:timeZone").c_str(), nullptr, 10);
    // An index outside 0..279 falls back to offset 0, that is UTC.
    int offset = zone >= 0 && zone < long(kOffsetMinutes.size()) ? kOffsetMinutes[std::size_t(zone)] : 0;
    // Only the exact value "1" adds the hour; "true" or "01" do not.
    if (setting(config, "system:timeSettings:daylightSaving") == "1")
        offset += 60;

    // Shifting the epoch by the offset and then reading it with gmtime_r gives the zone's wall
    // clock without touching TZ; an offset of -210 moves t back 12600 seconds.
    std::time_t t = std::time(nullptr) + std::time_t(offset) * 60;
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    char when[64];
    std::strftime(when, sizeof when, "%a %b %e %H:%M:%S", &tm);
    // The sign is printed apart from the magnitude so that -210 prints as "UTC-03:30" rather than
    // as negative hours and minutes; the year comes last, after the zone.
    const int a = std::abs(offset);
    std::printf("%s UTC%c%02d:%02d %d\n", when, offset < 0 ? '-' : '+', a / 60, a % 60, tm.tm_year + 1900);
    return 0;
}

// Process-wide state of the shell that handlers read and change, and the few
// services they share with the parser. One thread; everything lives for the
// whole process.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "dbcom.h"

namespace shell {

extern dbcom::Handle* state;   // the one store handle (null when init failed)
extern std::string APMODE;     // operation mode code read at start-up ("" if none)
extern std::string pmt;        // AP name shown at the start of every prompt
extern std::string prompt;     // pmt followed by the current menu's suffix
extern std::string menupath;   // path of the current menu ("" at the top)

// True when the radio ran as a client (station) at start-up; a change of
// mode counts only from the next start.
inline bool client_mode() { return APMODE == "5"; }

// Thrown by a handler whose job is to end the shell; the read loop turns it
// into exit status 0.
struct EndShell {};

// Runs a command line through the system command interpreter after flushing
// our own output, so that the two never interleave. Its status is not looked
// at: what it prints is what the operator sees.
void run_system(const std::string& line);

// Reads the file at `path` line by line as it goes, handing each line
// without its newline to `fn` until `fn` returns false. A last line without
// a newline is not a line. False when the file cannot be opened.
bool for_each_line(const std::string& path, const std::function<bool(const std::string&)>& fn);

// The first line of the file at `path` that holds `part` in any case (a
// last line without its newline too); nothing when the file or the line is
// missing.
std::optional<std::string> file_line_containing(const std::string& path, std::string_view part);

// Opens the store handle `state` on the device's sockets.
void db_init();

}  // namespace shell

// What a client that shares no code with the daemon's loop sends and reads:
// raw connections to the daemon's sockets, request frames built by the
// codec, whole responses read frame by frame, and the daemon's own figures
// from /proc.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "codec.h"
#include "fd.h"

namespace confdtest {

// Empty when nothing listens at `path`.
dbcom::Fd raw_connect(const std::string& path);

// One whole request message.
std::string request_bytes(std::uint8_t op, std::string_view payload, std::string_view user = "");

// Reads one whole response from a raw socket; empty on close or time-out.
std::optional<std::pair<dbcom::Header, std::string>> read_response(int fd, int timeout_ms = 5000);

// The process's peak resident set (VmHWM) in kB; 0 when it cannot be read.
long peak_kb(pid_t pid);

// CPU time (user and system) the process has used, in clock ticks.
long cpu_ticks(pid_t pid);

}  // namespace confdtest

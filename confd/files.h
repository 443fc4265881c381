// File edge shared by the daemon and the device utilities: whole-file reads,
// the durable atomic replacement of a configuration file, and the device's
// system log (var/log/messages).
//
// Paths are taken as given; callers resolve them under the device root.
// Nothing here logs a value it was handed: callers mask secrets first.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lx {

std::optional<std::string> read_file(const std::string& path);

// Replaces `path` so that a crash at any instant leaves either the old file
// or the new one whole: a temporary file in the same directory, fsync,
// rename over the target, fsync of the directory. False on any failure, the
// target untouched then.
bool write_file_atomic(const std::string& path, std::string_view content, unsigned mode = 0644);

// The same replacement without waiting for the disk: a crash of the
// program still leaves one file whole, a power cut may leave the old one,
// none, or the new one empty or zeroed. For files that other state can
// stand in for.
bool replace_file(const std::string& path, std::string_view content, unsigned mode = 0644);

// replace_file for a name that holds no file yet.
bool write_new_file(const std::string& path, std::string_view content, unsigned mode = 0644);

// Waits until `path` and its name in the directory are on disk.
bool sync_file(const std::string& path);

// The directory a path lies in ("." for a bare name).
std::string dir_of(const std::string& path);

// Makes `dir` and any missing level above it, owner-only; the directory
// itself is made owner-only when it was there already.
bool make_private_dir(const std::string& dir);

// Which file a path names and its state: a file replaced, written to or
// touched since reads as another identity.
struct FileIdentity {
    unsigned long long device = 0, inode = 0, size = 0;
    long long mtime_ns = 0, ctime_ns = 0;
    bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> file_identity(const std::string& path);

// Appends "Mon dd hh:mm:ss lumbrix TAG[pid]: TEXT" to the device log.
void device_log(std::string_view tag, std::string_view text);

}  // namespace lx

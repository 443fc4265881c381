// Configuration-store client: the calls through which every command reads and
// writes settings. Each call runs one synchronous transaction on the get or the
// set channel of a handle and hands back a result text and an error text; an
// empty text stands for "nothing" (no reply, no diagnostics).
//
// Return values follow the store's convention: 0 on success, non-zero on
// failure (2 where memory ran out). Callers test the error text, not the code.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace dbcom {

struct Handle;  // owns the get and the set channel

struct HandleDeleter {
    void operator()(Handle* h) const;  // dbcom_shutdown
};
using HandlePtr = std::unique_ptr<Handle, HandleDeleter>;

// Opens a handle on the two socket paths (resolved under the device root by
// the caller). Protocol 1 is UNIX stream. Null on a bad argument.
HandlePtr dbcom_init(std::string_view get_name, std::string_view set_name, int protocol);

int dbcom_set_one(Handle* h, std::string_view name, std::string_view value, std::string& result,
                  std::string& err);
int dbcom_set_buffer(Handle* h, std::string_view text, std::string& result, std::string& err);
int dbcom_get_one(Handle* h, std::string_view name, std::string& value, std::string& err);
int dbcom_getnext_one(Handle* h, std::string_view name, std::string& value, std::string& err);
int dbcom_get_buffer(Handle* h, std::string_view text, std::string& result, std::string& err);
int dbcom_getnext_buffer(Handle* h, std::string_view text, std::string& result, std::string& err);
int dbcom_iterate_buffer(Handle* h, std::string_view pattern, std::uint16_t arg,
                         std::string& result, std::string& err);
// Appends to result and err rather than replacing them.
int dbcom_save(Handle* h, std::string& result, std::string& err);
void dbcom_disconnect(Handle* h);

// Secrets through the device's encryption tool; empty on failure.
std::string db_encrypt(std::string_view text);
std::string db_decrypt(std::string_view text);

}  // namespace dbcom

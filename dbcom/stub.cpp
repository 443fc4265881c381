// Placeholder transport until the real client lands: every call fails as if
// no daemon were listening.
#include "dbcom.h"

namespace dbcom {

// Handle has no members, and dbcom_init returns a fresh one whatever names and protocol it is
// given, so creating a handle never fails; the failures come only from the calls made with it.
struct Handle {};

// The object holds nothing to close, so deleting it is all the deleter does.
void HandleDeleter::operator()(Handle* h) const { delete h; }

HandlePtr dbcom_init(std::string_view, std::string_view, int) { return HandlePtr(new Handle); }

// Every operation reports through here: the error text is replaced, not appended to, and 1 is the
// failure result.
static int unreachable(std::string& err)
{
    err = "Couldn't connect to daemon\n";
    return 1;
}

// The result or value output is cleared before failing, so a caller never reads text left from an
// earlier call.
int dbcom_set_one(Handle*, std::string_view, std::string_view, std::string& r, std::string& e) { r.clear(); return unreachable(e); }
int dbcom_set_buffer(Handle*, std::string_view, std::string& r, std::string& e) { r.clear(); return unreachable(e); }
int dbcom_get_one(Handle*, std::string_view, std::string& v, std::string& e) { v.clear(); return unreachable(e); }
int dbcom_getnext_one(Handle*, std::string_view, std::string& v, std::string& e) { v.clear(); return unreachable(e); }
int dbcom_get_buffer(Handle*, std::string_view, std::string& r, std::string& e) { r.clear(); return unreachable(e); }
int dbcom_getnext_buffer(Handle*, std::string_view, std::string& r, std::string& e) { r.clear(); return unreachable(e); }
int dbcom_iterate_buffer(Handle*, std::string_view, std::uint16_t, std::string& r, std::string& e) { r.clear(); return unreachable(e); }
// Unlike the others, dbcom_save leaves its result string untouched.
int dbcom_save(Handle*, std::string&, std::string& e) { return unreachable(e); }
void dbcom_disconnect(Handle*) {}
// Both return an empty string for any input.
std::string db_encrypt(std::string_view) { return {}; }
std::string db_decrypt(std::string_view) { return {}; }

}  // namespace dbcom

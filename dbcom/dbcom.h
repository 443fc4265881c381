// Configuration-store client: the calls through which every command reads and
// writes settings. Each call runs one synchronous transaction on the get or the
// set channel of a handle and hands back a result text and an error text; an
// empty text stands for "nothing" (no reply, no diagnostics).
//
// The calls that return a number return 0 on success and 1 on failure, and
// the code alone decides: a failure may leave the error text empty (a null
// handle), and a success may carry the daemon's diagnostics in it. Transport
// failures arrive as error texts beginning with a letter; the daemon's
// refusals begin with their decimal number (errors.h).
//
// Transactions never print: failures only reach the caller's error text (the
// encryption calls excepted, which report system errors as the shell does).
// A daemon that drops the connection never raises SIGPIPE in the caller.
//
// Not every call has a caller in this tree: dbcom_init_default, the user and
// address sections, dbcom_connect and dbcom_close_channel,
// dbcom_do_transaction, the getnext calls, dbcom_disconnect,
// dbcom_iterate_apply, dbcom_get_list and dbcom_set_buffer_once serve the
// device's other programs, which link this library and rely on each as
// stated here. They are kept, and their tests hold them to it; a clean-up
// that finds them unused must not drop them.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dbcom {

struct Handle;  // owns the get and the set channel

struct HandleDeleter {
    void operator()(Handle* h) const;  // dbcom_shutdown
};
using HandlePtr = std::unique_ptr<Handle, HandleDeleter>;

// How long a transaction waits for each reply message.
inline constexpr std::chrono::milliseconds kReplyWait = std::chrono::seconds(1000);

// Opens a handle on the two server names; nothing is connected yet. Protocol
// 1 is UNIX stream (names are socket paths, resolved under the device root by
// the caller; an empty name means the device's /tmp/confd_get or
// /tmp/confd_set), 2 UNIX datagram, 3 IPv4 stream and 4 IPv4 datagram
// ("host:port"). Null, with a message on standard error, on an unknown
// protocol or a missing name.
HandlePtr dbcom_init(std::string_view get_name, std::string_view set_name, int protocol,
                     std::chrono::milliseconds reply_wait = kReplyWait);
HandlePtr dbcom_init_default();
// Closes both channels and frees the handle; a null handle is accepted.
void dbcom_shutdown(HandlePtr& h);

// Section 1 of every request: 1 when the name is 101 characters or longer or
// holds other than letters, digits, '_' and ':'. The old name is dropped
// whatever the outcome.
int dbcom_set_user(Handle* h, std::string_view name);
// Section 2: 1 unless a dotted IPv4 address; the old one is dropped first.
int dbcom_set_address(Handle* h, std::string_view address);

enum class ChannelId { set, get };

// Opens one channel; on failure 1 with the reason appended to err.
int dbcom_connect(Handle* h, ChannelId which, std::string& err);
void dbcom_close_channel(Handle* h, ChannelId which);

// One exchange: sends every fragment of `payload`, then gathers the reply
// fragments. Set (3) and save (5) go on the set channel, the rest on the get
// channel, which is opened on first use and kept open. Reply text is appended
// to result, diagnostics (flags 0x0007) to err; 0x0001 fails the exchange.
// A connection the daemon closed is reopened and the request sent once more.
// On failure the result is cleared, the channel closed, 1 returned.
int dbcom_do_transaction(Handle* h, std::uint8_t operation, std::uint16_t flags,
                         std::string_view payload, std::string& result, std::string& err);

// The operations clear result and err on entry (save appends to them); a null
// handle returns 1 and leaves both as they were. Texts of lines that do not
// end in a newline get a newline and a NUL on the wire.
int dbcom_set_one(Handle* h, std::string_view name, std::string_view value, std::string& result,
                  std::string& err);
int dbcom_set_buffer(Handle* h, std::string_view text, std::string& result, std::string& err);
// The unescaped value of the first reply line, empty when there is none.
int dbcom_get_one(Handle* h, std::string_view name, std::string& value, std::string& err);
int dbcom_getnext_one(Handle* h, std::string_view name, std::string& value, std::string& err);
int dbcom_get_buffer(Handle* h, std::string_view text, std::string& result, std::string& err);
int dbcom_getnext_buffer(Handle* h, std::string_view text, std::string& result, std::string& err);
// The pattern names a subtree ("a:b" or "a:b:*"); arg rides in the flags.
int dbcom_iterate_buffer(Handle* h, std::string_view pattern, std::uint16_t arg,
                         std::string& result, std::string& err);
// Appends to result and err rather than replacing them.
int dbcom_save(Handle* h, std::string& result, std::string& err);
// Closes both channels; the handle stays usable.
void dbcom_disconnect(Handle* h);

// The structured calls: one record per setting, unescaped.
struct Setting {
    std::string name;
    std::string value;
};

// Appends one record per reply line of an iterate of `name` to `list`.
int dbcom_iterate(Handle* h, std::string_view name, std::uint16_t arg, std::vector<Setting>& list,
                  std::string& err);
// Calls `fn` once per record of an iterate of `name`.
int dbcom_iterate_apply(Handle* h, std::string_view name, std::uint16_t arg,
                        const std::function<void(Setting&&)>& fn, std::string& err);
// One set of every record; an empty value is sent as "name \n".
int dbcom_set_list(Handle* h, const std::vector<Setting>& list, std::string& result,
                   std::string& err);
// One get of every record's name; each record whose name comes back gets its
// value. 1 for an empty list.
int dbcom_get_list(Handle* h, std::vector<Setting>& list, std::string& err);
// A set over a handle of its own, for callers without one; failures go to
// the device's system log.
int dbcom_set_buffer_once(std::string_view get_name, std::string_view set_name,
                          std::string_view text);

// Secrets through the device's encryption tool (/usr/local/bin/db_enc under
// the device root) and its exchange file; empty on failure. One call at a
// time on the whole device: the exchange file is locked while in use.
std::string db_encrypt(std::string_view text);
std::string db_decrypt(std::string_view text);
// Opens every sealed text in one run of the tool: one result per text, in
// order, empty for a text that does not open.
std::vector<std::string> db_decrypt_each(const std::vector<std::string>& sealed);

// One run of the tool, started at construction and waited for by output()
// (or when it goes): the caller works on while it runs. The exchange file
// stays locked for the whole run.
class ToolRun {
public:
    ToolRun(const char* word, std::string_view input, std::size_t limit);
    ~ToolRun();
    ToolRun(const ToolRun&) = delete;
    ToolRun& operator=(const ToolRun&) = delete;
    // What the tool left, at most `limit` bytes; empty when it failed.
    std::string output();

private:
    class Exchange;
    std::unique_ptr<Exchange> exchange_;
};

// db_decrypt_each in two steps: the tool starts at once, opened() waits.
class DecryptEach {
public:
    explicit DecryptEach(const std::vector<std::string>& sealed);
    std::vector<std::string> opened();

private:
    std::size_t count_;
    std::optional<ToolRun> run_;
};

}  // namespace dbcom

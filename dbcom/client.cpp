// The client operations: each turns its arguments into request text, runs
// one transaction and hands back result and error texts. Names and values are
// escaped here and nowhere else on the way out; reply lines are parsed with
// the codec's line parser.
#include "codec.h"
#include "handle.h"

namespace dbcom {

namespace {

constexpr std::string_view kWildcardRefused = "dbcom_get_one: wildcards are not permitted.\n";

// Text of lines as sent by the buffer calls: one not ending in a newline gets
// a newline and a NUL, which the daemon reads as the end of the text.
std::string terminated(std::string_view text)
{
    std::string out(text);
    if (!out.empty() && out.back() != '\n')
        out.append("\n\0", 2);
    return out;
}

int buffer_call(Handle* h, std::uint8_t op, std::string_view text, std::string& result,
                std::string& err)
{
    if (!h)
        return 1;
    result.clear();
    err.clear();
    return dbcom_do_transaction(h, op, 0, terminated(text), result, err);
}

int get_one(Handle* h, std::uint8_t op, std::string_view name, std::string& value,
            std::string& err)
{
    err.clear();
    value.clear();
    if (name.find('*') != name.npos) {
        err += kWildcardRefused;
        return 1;
    }
    std::string reply;
    int rc = buffer_call(h, op, escape_name(name), reply, err);
    value = unescape_namevalue_to_value(reply).value_or(std::string());
    return rc;
}

// Calls `fn` for each name/value line of a reply.
template <class Fn>
void for_each_line(std::string_view reply, Fn&& fn)
{
    while (!reply.empty()) {
        NameValue nv = parse_namevalue(reply);
        fn(Setting{nv.name.value_or(""), nv.value.value_or("")});
        if (!nv.rest)
            break;
        reply.remove_prefix(*nv.rest);
    }
}

}  // namespace

int dbcom_set_one(Handle* h, std::string_view name, std::string_view value, std::string& result,
                  std::string& err)
{
    result.clear();
    err.clear();
    if (name.find('*') != name.npos)
        return 1;
    return dbcom_set_buffer(h, escape_name(name) + ' ' + escape_value(value) + '\n', result, err);
}

int dbcom_set_buffer(Handle* h, std::string_view text, std::string& result, std::string& err)
{
    return buffer_call(h, kOpSet, text, result, err);
}

int dbcom_get_buffer(Handle* h, std::string_view text, std::string& result, std::string& err)
{
    return buffer_call(h, kOpGet, text, result, err);
}

int dbcom_getnext_buffer(Handle* h, std::string_view text, std::string& result, std::string& err)
{
    return buffer_call(h, kOpGetNext, text, result, err);
}

int dbcom_get_one(Handle* h, std::string_view name, std::string& value, std::string& err)
{
    return get_one(h, kOpGet, name, value, err);
}

int dbcom_getnext_one(Handle* h, std::string_view name, std::string& value, std::string& err)
{
    return get_one(h, kOpGetNext, name, value, err);
}

int dbcom_iterate_buffer(Handle* h, std::string_view pattern, std::uint16_t arg,
                         std::string& result, std::string& err)
{
    if (!h)
        return 1;
    result.clear();
    err.clear();
    // A subtree pattern ending in ":*" keeps the newline it may have; any
    // other pattern always gets one.
    std::string text(pattern);
    bool subtree = pattern.find(":*") != pattern.npos;
    if (!subtree || text.empty() || text.back() != '\n')
        text += '\n';
    return dbcom_do_transaction(h, kOpIterate, arg, text, result, err);
}

int dbcom_save(Handle* h, std::string& result, std::string& err)
{
    if (!h)
        return 1;
    return dbcom_do_transaction(h, kOpSave, 0, {}, result, err);
}

int dbcom_iterate(Handle* h, std::string_view name, std::uint16_t arg, std::vector<Setting>& list,
                  std::string& err)
{
    return dbcom_iterate_apply(
        h, name, arg, [&list](Setting&& s) { list.push_back(std::move(s)); }, err);
}

int dbcom_iterate_apply(Handle* h, std::string_view name, std::uint16_t arg,
                        const std::function<void(Setting&&)>& fn, std::string& err)
{
    if (!h)
        return 1;
    std::string reply;
    int rc = dbcom_iterate_buffer(h, escape_name(name), arg, reply, err);
    if (rc == 0)
        for_each_line(reply, fn);
    return rc;
}

int dbcom_set_list(Handle* h, const std::vector<Setting>& list, std::string& result,
                   std::string& err)
{
    if (!h)
        return 1;
    std::string text;
    for (const Setting& s : list) {
        // The blank stays when the value is empty: without it the name would
        // run on into the next line.
        text += escape_name(s.name);
        text += ' ';
        text += escape_value(s.value);
        text += '\n';
    }
    return dbcom_set_buffer(h, text, result, err);
}

int dbcom_get_list(Handle* h, std::vector<Setting>& list, std::string& err)
{
    if (!h || list.empty())
        return 1;
    std::string text, reply;
    for (const Setting& s : list)
        text += escape_name(s.name) + '\n';
    int rc = dbcom_get_buffer(h, text, reply, err);
    // Replies usually come in the order asked: search from the last match on.
    std::size_t last = 0;
    for_each_line(reply, [&](Setting&& got) {
        for (std::size_t k = 0; k < list.size(); ++k) {
            std::size_t i = (last + k) % list.size();
            if (list[i].name == got.name) {
                list[i].value = std::move(got.value);
                last = i;
                return;
            }
        }
    });
    return rc;
}

int dbcom_set_buffer_once(std::string_view get_name, std::string_view set_name,
                          std::string_view text)
{
    HandlePtr h = dbcom_init(get_name, set_name, kUnixStream);
    if (!h) {
        log_error(" Error:dbcom_init_error.\n");
        return 1;
    }
    std::string result, err;
    if (dbcom_set_buffer(h.get(), text, result, err) == 0)
        return 0;
    std::string_view rest = err;
    while (!rest.empty()) {
        std::string_view line = rest.substr(0, rest.find('\n'));
        rest.remove_prefix(std::min(rest.size(), line.size() + 1));
        if (!line.empty())
            log_error("Error: " + std::string(line) + "\n");
    }
    return 1;
}

}  // namespace dbcom

// Request handling over the running configuration and the monitor keys.
#include "service.h"

#include <algorithm>

#include "codec.h"
#include "files.h"
#include "settings.h"

namespace confd {

namespace {

constexpr int kErrRefused = 0;

// Names in a request payload: one escaped name per line.
template <typename F> void for_each_name(std::string_view text, F&& f)
{
    for (std::string_view l : request_lines(text)) {
        LineParts p = split_line(l);
        if (!p.name.empty())
            f(p.name);
    }
}

bool under(std::string_view key, std::string_view prefix)
{
    return key.starts_with(prefix) && (key.size() == prefix.size() || key[prefix.size()] == ':');
}

std::string setting_line(std::string_view k, std::string_view v)
{
    return dbcom::escape_name(k) + ' ' + dbcom::escape_value(v) + '\n';
}

}  // namespace

// The reply's fragment headers are put into the payload's own buffer, so
// that a long reply is never held twice over.
std::string frame_reply(std::uint8_t op, std::uint16_t flags, std::uint32_t transaction, std::string payload)
{
    std::size_t pos = 0;
    do {
        const std::string_view rest = std::string_view(payload).substr(pos);
        const dbcom::Fragment f = dbcom::dbcom_build_response(op, flags, 0, transaction, rest.substr(0, 65536));
        payload.insert(pos, reinterpret_cast<const char*>(f.message.data()), dbcom::kHeaderSize);
        pos += dbcom::kHeaderSize + f.piece;
    } while (pos < payload.size());
    return payload;
}

Reply error_reply(int number)
{
    return {dbcom::kFlagFailed, std::to_string(number)};
}

Service::Service(std::string config_path, std::string factory_path,
                 std::vector<std::pair<std::string, std::string>> facts)
    : config_path_(std::move(config_path)), factory_path_(std::move(factory_path)), monitor_(std::move(facts)),
      start_(std::chrono::steady_clock::now())
{
}

void Service::boot()
{
    settings_ = Settings();
    std::vector<std::string> problems;
    if (auto factory = lx::read_file(factory_path_))
        settings_.overlay(*factory, problems);
    if (auto cfg = lx::read_file(config_path_))
        settings_.overlay(*cfg, problems);
    for (const std::string& p : problems)
        lx::device_log("confd", "configuration " + p);
}

double Service::uptime() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

// The counters move on before monitor keys are read.
void Service::tick()
{
    const double t = uptime();
    monitor_.advance(settings_, t);
    now_ = t;
}

Reply Service::handle(Channel ch, std::uint8_t op, std::string_view text)
{
    const bool get_ops = op == dbcom::kOpGet || op == dbcom::kOpGetNext || op == dbcom::kOpIterate;
    const bool set_ops = op == dbcom::kOpSet || op == dbcom::kOpSave;
    if ((ch == Channel::get && !get_ops) || (ch == Channel::set && !set_ops))
        return error_reply(kErrRefused);
    switch (op) {
    case dbcom::kOpGet:
        return get(text);
    case dbcom::kOpGetNext:
        return get_next(text);
    case dbcom::kOpIterate:
        return iterate(text);
    case dbcom::kOpSet:
        return set(text);
    default:
        return save();
    }
}

Reply Service::get(std::string_view text)
{
    Reply r;
    for_each_name(text, [&](const std::string& name) {
        if (name.starts_with(kMonitorPrefix)) {
            tick();
            monitor_.emit(settings_, now_, {MonitorQuery::get, name}, r.payload);
            return;
        }
        std::string_view v = settings_.value(name);
        if (!v.empty())
            r.payload += setting_line(name, v);
    });
    return r;
}

// Rare, and over both the settings and every monitor key: the simple way.
Reply Service::get_next(std::string_view text)
{
    Reply r;
    tick();
    const std::vector<MonitorLine> lines = monitor_.snapshot(settings_, now_);
    for_each_name(text, [&](const std::string& name) {
        const auto& all = settings_.all();
        const std::string* best_key = nullptr;
        std::string best_text;
        for (auto it = all.upper_bound(name); it != all.end(); ++it)
            if (!it->second.empty()) {
                best_key = &it->first;
                best_text = setting_line(it->first, it->second);
                break;
            }
        for (const MonitorLine& l : lines)
            if (l.key > name && (!best_key || l.key < *best_key)) {
                best_key = &l.key;
                best_text = l.text;
            }
        r.payload += best_text;
    });
    return r;
}

Reply Service::iterate(std::string_view text)
{
    const auto lines = request_lines(text);
    std::string prefix = lines.empty() ? std::string() : split_line(lines.front()).name;
    if (prefix.ends_with(":*"))
        prefix.resize(prefix.size() - 2);
    Reply r;
    if (prefix.empty())
        return r;
    const auto& all = settings_.all();
    for (auto it = all.lower_bound(prefix); it != all.end() && it->first.starts_with(prefix); ++it)
        if (under(it->first, prefix) && !it->second.empty())
            r.payload += setting_line(it->first, it->second);
    if (under(prefix, "system:monitor") || std::string_view(kMonitorPrefix).starts_with(prefix + ":")) {
        tick();
        monitor_.emit(settings_, now_, {MonitorQuery::subtree, prefix}, r.payload);
    }
    return r;
}

Reply Service::set(std::string_view text)
{
    Settings::Outcome out = settings_.apply(text);
    if (out.error)
        return error_reply(*out.error);
    for (const Change& c : out.changes) {
        const std::string shown = c.secret          ? std::string("********")
                                  : c.value.empty() ? std::string("(removed)")
                                                    : c.value;
        lx::device_log("confd", "set " + c.key + " " + shown);
    }
    return {};
}

Reply Service::save()
{
    if (!lx::write_file_atomic(config_path_, settings_.serialize(), 0600)) {
        lx::device_log("confd", "saving the configuration failed");
        return error_reply(kErrRefused);
    }
    lx::device_log("confd", "configuration saved");
    return {};
}

}  // namespace confd

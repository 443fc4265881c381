// confctl: the device's configuration as code, beside the shell. Talks to
// confd through the store client of the device root named by LUMBRIX_ROOT.
// Exit status: 0 done, 1 refused or failed, 2 wrong usage.
#include <fnmatch.h>
#include <getopt.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "config/conventions.h"
#include "dbcom.h"
#include "files.h"
#include "rollback.h"
#include "settings.h"

namespace {

// Printed after the message of every usage error and on unrecognised options, both to stderr, and
// on --help to stdout.
constexpr const char* kUsage = "Usage: confctl [--help] [--version] COMMAND [ARGUMENTS]\n"
                               "\n"
                               "  export [--secrets=omit|sealed] [--all]  the configuration as shell commands\n"
                               "  diff [A [B]]              the shell commands that turn A into B; each is running,\n"
                               "                            saved, factory, a history number or a file (A: saved,\n"
                               "                            B: running when left out)\n"
                               "  history                   the saved configurations kept\n"
                               "  rollback N                make history entry N the running and saved configuration\n"
                               "  confirm-within MINUTES    restore the configuration saved now unless confirmed\n"
                               "  confirm                   keep the changes, stop the timer\n"
                               "  get [PATTERN] [--json]    settings whose key matches PATTERN (glob, or a subtree)\n"
                               "  set KEY VALUE [KEY VALUE]...  set and save, all or nothing\n";

// Thrown by Store and the commands for a refusal or failure; main prints `what` and exits with 1.
// It does not derive from std::exception, so main catches it in its own clause.
struct Failure {
    std::string what;
};

// Returns 2 so that each command can pass its result straight back as the exit status.
int usage_error(const std::string& why)
{
    std::fprintf(stderr, "confctl: %s\n%s", why.c_str(), kUsage);
    return 2;
}

// The daemon's refusal by its name; a transport failure as it came.
std::string describe(const std::string& err)
{
    // A reply that starts with a digit is taken as the daemon's error code and given by its name;
    // anything else is transport text.
    if (!err.empty() && err.front() >= '0' && err.front() <= '9')
        return "error: " + std::string(commands::error_name(err));
    std::string e = err;
    // Trailing newlines are stripped so the text fits on the one "confctl: ..." line; text that is
    // only newlines counts as no reply.
    while (!e.empty() && e.back() == '\n')
        e.pop_back();
    return e.empty() ? "no reply from the configuration daemon" : e;
}

class Store {
public:
    // The handle is opened once per command run and held in h_ until the Store goes away; a null
    // handle is refused at once.
    Store() : h_(dbcom::dbcom_init("", "", 1))
    {
        if (!h_)
            throw Failure{"cannot open the configuration store"};
    }

    confctl::Config running()
    {
        std::vector<dbcom::Setting> list;
        std::string err;
        // The settings under "system:monitor:" are dropped from the running configuration, so
        // export and diff never write commands for them. insert_or_assign means a later row with
        // the same name replaces an earlier one.
        if (dbcom::dbcom_iterate(h_.get(), "system", 4, list, err) != 0)
            throw Failure{describe(err)};
        confctl::Config c;
        for (auto& s : list)
            if (!s.name.starts_with("system:monitor:"))
                c.insert_or_assign(std::move(s.name), std::move(s.value));
        return c;
    }

    std::string get(std::string_view name)
    {
        std::string value, err;
        if (dbcom::dbcom_get_one(h_.get(), name, value, err) != 0)
            throw Failure{describe(err)};
        return value;
    }

    std::vector<dbcom::Setting> iterate(std::string_view name)
    {
        std::vector<dbcom::Setting> list;
        std::string err;
        if (dbcom::dbcom_iterate(h_.get(), name, 4, list, err) != 0)
            throw Failure{describe(err)};
        return list;
    }

    // dbcom_save gets the reply of dbcom_set_list. Control keys (rollback, confirm) pass and_save
    // = false and are only set; `set` on the command line saves as well.
    void set(const std::vector<dbcom::Setting>& list, bool and_save = true)
    {
        std::string res, err;
        if (dbcom::dbcom_set_list(h_.get(), list, res, err) != 0)
            throw Failure{describe(err)};
        if (and_save && dbcom::dbcom_save(h_.get(), res, err) != 0)
            throw Failure{describe(err)};
    }

private:
    dbcom::HandlePtr h_;
};

struct Entry {
    unsigned number = 0;
    std::string time, changed, peer, note;
};

// Rows are merged into one Entry while their number stays the same, so the rows of one entry must
// arrive next to each other. For example, the row stem + "3:time" gives rest "3:time", colon 1,
// number 3 and field "time".
std::vector<Entry> history(Store& s)
{
    std::vector<Entry> out;
    const std::string stem = std::string(confd::kHistoryName) + ":";
    for (const dbcom::Setting& r : s.iterate(confd::kHistoryName)) {
        if (!r.name.starts_with(stem))
            continue;
        const std::string rest = r.name.substr(stem.size());
        const std::size_t colon = rest.find(':');
        // std::stoul throws on a name whose part before the colon is not a number; main reports
        // that as a failure with exit 1.
        const unsigned n = unsigned(std::stoul(rest.substr(0, colon)));
        if (out.empty() || out.back().number != n)
            out.push_back(Entry{n, {}, {}, {}, {}});
        const std::string field = rest.substr(colon + 1);
        Entry& e = out.back();
        (field == "time" ? e.time : field == "changed" ? e.changed : field == "peer" ? e.peer : e.note) = r.value;
    }
    return out;
}

std::string local_time(std::time_t t)
{
    // The format needs 19 characters plus the terminator, well within 32.
    char buf[32];
    std::tm tm{};
    ::localtime_r(&t, &tm);
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

std::optional<unsigned> entry_number(std::string_view s)
{
    // At most nine digits, so the value is at most 999999999 and fits in a 32-bit unsigned. Words
    // such as "saved" give nullopt, which lets load tell history numbers from names and file
    // paths.
    if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    return unsigned(std::stoul(std::string(s)));
}

// running, saved, factory, a history number, or a configuration file (read
// over the factory configuration, as the daemon loads one).
confctl::Config load(Store& s, const std::string& what)
{
    // "running" and "saved" are answered before the factory text is fetched; "saved" is parsed on
    // its own, not over factory.
    if (what == "running")
        return s.running();
    if (what == "saved")
        return confctl::parse_config(s.get(confd::kSavedName));
    const confctl::Config factory = confctl::parse_config(s.get(confd::kFactoryName));
    if (what == "factory")
        return factory;
    std::string text;
    if (auto n = entry_number(what)) {
        // An empty reply for the entry's config key is taken as a missing entry.
        text = s.get(std::string(confd::kHistoryName) + ":" + what + ":config");
        if (text.empty())
            throw Failure{"no history entry " + what};
    } else {
        auto file = lx::read_file(what);
        if (!file)
            throw Failure{"cannot read " + what};
        text = std::move(*file);
    }
    // Keys absent from the history or file text keep their factory values.
    confctl::Config c = factory;
    for (auto& [k, v] : confctl::parse_config(text))
        c.insert_or_assign(k, v);
    return c;
}

int emit(const confctl::Plan& p)
{
    std::fputs(p.text.c_str(), stdout);
    return 0;
}

int cmd_export(Store& s, const std::vector<std::string>& args)
{
    confctl::Secrets secrets = confctl::Secrets::omit;
    bool all = false;
    for (const std::string& a : args) {
        if (a == "--secrets=omit")
            secrets = confctl::Secrets::omit;
        else if (a == "--secrets=sealed")
            secrets = confctl::Secrets::sealed;
        else if (a == "--all")
            all = true;
        else
            return usage_error("export: unknown argument " + a);
    }
    // The base is factory, so without --all only settings that differ from the factory
    // configuration are written. When --secrets is given twice, the last one counts.
    return emit(confctl::commands_for(s.running(), load(s, "factory"), secrets, all));
}

int cmd_diff(Store& s, const std::vector<std::string>& args)
{
    if (args.size() > 2)
        return usage_error("diff takes at most two configurations");
    // Here `a` is the base and `b` the target. With no arguments, saved to running, the output is
    // the commands for the changes not yet saved.
    const confctl::Config a = load(s, args.size() > 0 ? args[0] : "saved");
    const confctl::Config b = load(s, args.size() > 1 ? args[1] : "running");
    return emit(confctl::commands_for(b, a, confctl::Secrets::changed));
}

int cmd_history(Store& s, const std::vector<std::string>& args)
{
    if (!args.empty())
        return usage_error("history takes no arguments");
    std::printf("%6s  %-19s  %7s  %s\n", "number", "time", "changed", "peer");
    for (const Entry& e : history(s)) {
        // An entry without a time prints as local time of epoch 0.
        const std::string when = local_time(std::time_t(std::stoll(e.time.empty() ? "0" : e.time)));
        std::printf("%6u  %-19s  %7s  %s%s%s\n", e.number, when.c_str(), e.changed.c_str(), e.peer.c_str(),
                    e.note.empty() ? "" : "  ", e.note.c_str());
    }
    return 0;
}

int cmd_rollback(Store& s, const std::vector<std::string>& args)
{
    if (args.size() != 1 || !entry_number(args[0]))
        return usage_error("rollback takes one history number");
    const auto before = history(s);
    // Checked first so that an unknown number fails before anything is set.
    if (std::none_of(before.begin(), before.end(), [&](const Entry& e) { return e.number == *entry_number(args[0]); }))
        throw Failure{"no history entry " + args[0]};
    s.set({{std::string(confd::kRollbackName), args[0]}}, false);
    const auto after = history(s);
    // The new entry is taken to be the last one listed after the rollback; 0 is printed when the
    // history is empty.
    std::printf("rolled back to entry %s, saved as entry %u\n", args[0].c_str(),
                after.empty() ? 0u : after.back().number);
    return 0;
}

int cmd_confirm_within(Store& s, const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return usage_error("confirm-within takes the minutes to wait");
    double minutes = 0;
    try {
        std::size_t used = 0;
        // Text that parses only in part, or not at all, leaves minutes at 0, which the range check
        // below refuses.
        minutes = std::stod(args[0], &used);
        if (used != args[0].size())
            minutes = 0;
    } catch (...) {
        minutes = 0;
    }
    // Rounded up to whole seconds. For example, 0.5 gives 30 and 0.001 gives ceil(0.06) = 1, which
    // is accepted.
    const double secs = std::ceil(minutes * 60);
    // Written as a negated conjunction so that NaN, which fails both comparisons, is refused too.
    if (!(secs >= 1 && secs <= confd::kConfirmLimit))
        return usage_error("confirm-within: MINUTES must be more than 0 and at most 1440");
    s.set({{std::string(confd::kConfirmWithinName), std::to_string(long(secs))}}, false);
    // The deadline is read back from the daemon after the set. std::stoll throws if the reply is
    // empty.
    const std::time_t deadline = std::time_t(std::stoll(s.get(confd::kDeadlineName)));
    std::printf("unless \"confctl confirm\" comes first, the configuration saved now is restored at %s\n",
                local_time(deadline).c_str());
    return 0;
}

int cmd_confirm(Store& s, const std::vector<std::string>& args)
{
    if (!args.empty())
        return usage_error("confirm takes no arguments");
    // An empty deadline means no confirm-within timer is running.
    if (s.get(confd::kDeadlineName).empty())
        throw Failure{"no change awaits confirmation"};
    s.set({{std::string(confd::kConfirmName), "1"}}, false);
    std::puts("changes confirmed");
    return 0;
}

std::string json_string(std::string_view s)
{
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

bool matches(const std::string& pattern, const std::string& key)
{
    if (pattern.empty())
        return true;
    // "system:net" matches itself and "system:net:ip" but not "system:network". fnmatch runs
    // without flags, so '*' also matches across ':'.
    return key == pattern || key.starts_with(pattern + ":") || ::fnmatch(pattern.c_str(), key.c_str(), 0) == 0;
}

int cmd_get(Store& s, const std::vector<std::string>& args)
{
    bool json = false;
    std::string pattern;
    // The first argument not starting with "--" is the pattern; a second one, or any other option,
    // is a usage error.
    for (const std::string& a : args) {
        if (a == "--json")
            json = true;
        else if (pattern.empty() && !a.starts_with("--"))
            pattern = a;
        else
            return usage_error("get: unexpected argument " + a);
    }
    std::vector<std::pair<std::string, std::string>> found;
    for (auto& r : s.iterate("system"))
        if (matches(pattern, r.name))
            found.emplace_back(std::move(r.name), std::move(r.value));  // secrets are sealed
    // With no pattern every setting matches, so this fires only when the store returns nothing or
    // the pattern selects nothing.
    if (found.empty())
        throw Failure{"no setting matches " + pattern};
    if (json) {
        std::string out = "{";
        for (std::size_t i = 0; i < found.size(); ++i)
            out += (i ? ",\n " : "\n ") + json_string(found[i].first) + ": " + json_string(found[i].second);
        std::printf("%s\n}\n", out.c_str());
    } else {
        for (const auto& [k, v] : found)
            std::printf("%s %s\n", k.c_str(), v.c_str());
    }
    return 0;
}

int cmd_set(Store& s, const std::vector<std::string>& args)
{
    if (args.empty() || args.size() % 2 != 0)
        return usage_error("set takes KEY VALUE pairs");
    std::vector<dbcom::Setting> list;
    for (std::size_t i = 0; i < args.size(); i += 2) {
        // Every key is checked before anything is sent, so one bad key leaves the store untouched;
        // the accepted pairs go out in a single set_list.
        if (!args[i].starts_with("system:"))
            return usage_error("set: " + args[i] + " is not a setting");
        list.push_back({args[i], args[i + 1]});
    }
    s.set(list);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    static const option kOptions[] = {
        {"help", no_argument, nullptr, 'h'}, {"version", no_argument, nullptr, 'V'}, {nullptr, 0, nullptr, 0}};
    // Options of the commands (--json, --all, --secrets=) follow the command.
    int c;
    // The leading '+' stops option parsing at the command word, which leaves the command's own
    // options in args. --version exists only in its long form.
    while ((c = ::getopt_long(argc, argv, "+h", kOptions, nullptr)) != -1) {
        switch (c) {
        case 'h':
            std::fputs(kUsage, stdout);
            return 0;
        case 'V':
            std::puts("confctl " LX_VERSION);
            return 0;
        default:
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (optind >= argc)
        return usage_error("no command given");
    const std::string command = argv[optind];
    const std::vector<std::string> args(argv + optind + 1, argv + argc);
    using Fn = int (*)(Store&, const std::vector<std::string>&);
    // Commands are matched by exact name, and the Store is opened only once a name matches, so
    // help, version and usage errors never contact the daemon.
    static const std::pair<const char*, Fn> kCommands[] = {
        {"export", cmd_export},
        {"diff", cmd_diff},
        {"history", cmd_history},
        {"rollback", cmd_rollback},
        {"confirm-within", cmd_confirm_within},
        {"confirm", cmd_confirm},
        {"get", cmd_get},
        {"set", cmd_set},
    };
    for (const auto& [name, fn] : kCommands)
        if (command == name) {
            try {
                Store store;
                return fn(store, args);
            } catch (const Failure& f) {
                std::fprintf(stderr, "confctl: %s\n", f.what.c_str());
                return 1;
            } catch (const std::exception& e) {
                std::fprintf(stderr, "confctl: %s\n", e.what());
                return 1;
            }
        }
    return usage_error("unknown command " + command);
}

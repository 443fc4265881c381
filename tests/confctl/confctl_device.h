// What the confctl end-to-end tests share: confctl and the shell run on a
// device, its settings read back, a factory reset, and random
// configurations drawn from the daemon's settings model.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "commands.h"
#include "config/tables.h"
#include "dbcom.h"
#include "device.h"
#include "settings.h"

namespace confctltest {

using lxtest::Device;
using lxtest::RunResult;
using Config = confctl::Config;

inline constexpr const char* kNoPath = "PATH=/nonexistent";  // a stray word runs nothing on the host

inline RunResult confctl_run(const Device& d, const std::vector<std::string>& args, const std::string& input = "")
{
    std::vector<std::string> argv{lxtest::bin("confctl")};
    argv.insert(argv.end(), args.begin(), args.end());
    return lxtest::run_program(d.root(), argv, input);
}

inline std::string confctl_ok(const Device& d, const std::vector<std::string>& args)
{
    const RunResult r = confctl_run(d, args);
    EXPECT_EQ(r.status, 0) << r.out;
    return r.out;
}

// The running settings, without the monitor keys.
inline Config running(const Device& d)
{
    Config c;
    std::istringstream in(confctl_ok(d, {"get"}));
    for (std::string line; std::getline(in, line);) {
        const auto sp = line.find(' ');
        if (!line.starts_with("system:monitor:"))
            c[line.substr(0, sp)] = sp == std::string::npos ? "" : line.substr(sp + 1);
    }
    return c;
}

// Factory reset as the device does it: the factory file becomes the working
// one, and the daemon starts again.
inline void factory_reset(Device& d)
{
    d.root().write("var/config", d.root().read("etc/default-config"));
    d.daemon().restart();
}

// Runs a batch file in the top menu, answering yes to each reboot question
// its lines ask.
inline std::string run_batch(Device& d, const std::string& text, const std::string& path_env = kNoPath)
{
    d.root().write("batch.txt", text);
    std::string input = "batch " + d.root().file("batch.txt") + "\n";
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("config country ") || line.ends_with("operation-mode client"))
            input += "yes\n";
    const RunResult r = lxtest::run_cli(d.root(), input, {path_env}, 60);
    EXPECT_EQ(r.status, 0);
    return r.out;
}

inline bool is_secret_key(const std::string& key)
{
    const confd::KeyDef* k = confd::find_key(key);
    return k && confd::is_secret(*k->type);
}

// Keys whose differences the round trip may keep: the omitted secrets.
inline std::vector<std::string> differences(const Config& a, const Config& b, bool with_secrets)
{
    std::vector<std::string> out;
    std::set<std::string> keys;
    for (const auto& [k, v] : a)
        keys.insert(k);
    for (const auto& [k, v] : b)
        keys.insert(k);
    for (const std::string& k : keys) {
        auto x = a.find(k), y = b.find(k);
        const bool same = x != a.end() && y != b.end() && x->second == y->second;
        if (!same && (with_secrets || !is_secret_key(k)))
            out.push_back(k + " " + (x == a.end() ? "(none)" : x->second) + " -> " +
                          (y == b.end() ? "(none)" : y->second));
    }
    return out;
}

// ---- random configurations from the settings model ---------------------------

class Generator {
public:
    explicit Generator(unsigned seed) : rng_(seed) {}

    std::string value(const confd::KeyDef& d)
    {
        const confd::Type& t = *d.type;
        // Values the shell checks beyond the model's types.
        if (d.key.ends_with(":channel"))
            return std::to_string(num(1, 11));
        // This product isolates clients only wholly.
        if (d.key.ends_with(":clientSeparation"))
            return pick({"0", "3"});
        if (d.key.ends_with("NetMask") || d.key.ends_with("netmaskAddr"))
            return pick({"255.255.255.0", "255.255.0.0", "255.255.255.128"});
        switch (t.kind) {
        case confd::Kind::choice:
            return pick(words(t.words));
        case confd::Kind::integer: {
            const long steps = (t.hi - t.lo) / t.step;
            return std::to_string(t.lo + t.step * std::uniform_int_distribution<long>(0, steps)(rng_));
        }
        case confd::Kind::ipv4:
            return "192.168.0." + std::to_string(num(2, 254));
        case confd::Kind::mac: {
            static constexpr char hex[] = "0123456789ABCDEF";
            std::string m = "02";
            for (int i = 0; i < 5; ++i)
                m += std::string("-") + hex[num(0, 15)] + hex[num(0, 15)];
            return m;
        }
        case confd::Kind::name:
        case confd::Kind::alnum:
            return word(std::max<long>(t.lo, 1), std::min<long>(t.hi, 12));
        case confd::Kind::text:
            return t.error == dbcom::ErrorCode::invalid_url ? "www." + letters(3, 10) + ".com" : word(2, 16);
        case confd::Kind::country:
            return std::string(commands::country_list[std::size_t(num(0, commands::kCountryCount - 1))].code);
        case confd::Kind::secret:
        case confd::Kind::fact:
            return {};
        }
        return {};
    }

    long num(long lo, long hi) { return std::uniform_int_distribution<long>(lo, hi)(rng_); }
    bool chance(int percent) { return num(0, 99) < percent; }
    std::mt19937& rng() { return rng_; }

private:
    static std::vector<std::string> words(std::string_view w)
    {
        std::vector<std::string> out;
        std::istringstream in{std::string(w)};
        for (std::string x; in >> x;)
            out.push_back(x);
        return out;
    }
    std::string pick(const std::vector<std::string>& v) { return v[std::size_t(num(0, long(v.size()) - 1))]; }
    std::string word(long lo, long hi)
    {
        static constexpr char chars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        std::string s(std::size_t(num(lo, hi)), 'a');
        for (char& c : s)
            c = chars[num(0, sizeof chars - 2)];
        return s;
    }
    std::string letters(long lo, long hi)
    {
        std::string s(std::size_t(num(lo, hi)), 'a');
        for (char& c : s)
            c = char('a' + num(0, 25));
        return s;
    }
    std::mt19937 rng_;
};

// The encryption the shell pairs with each authentication: a drawn
// authentication brings it along, as the shell's own command does.
inline const std::map<std::string, std::string> kProfileEncryption = {
    {"0", "0"}, {"1", "1"}, {"2", "0"}, {"4", "2"}, {"8", "4"}, {"12", "6"}, {"16", "2"}, {"32", "4"}, {"48", "6"}};
inline const std::map<std::string, std::string> kBridgeEncryption = {{"0", "0"}, {"2", "2"}, {"4", "4"}};

inline bool try_set(dbcom::Handle* h, const std::string& text)
{
    std::string res, err;
    return dbcom::dbcom_set_buffer(h, text, res, err) == 0 && dbcom::dbcom_save(h, res, err) == 0;
}

// A random configuration the daemon accepts: each drawn setting is set on
// its own, in random order, and kept when the daemon takes it. The station
// profile is left alone: its commands run only in a shell started in client
// mode. The bridge profiles are drawn on a device in a bridge mode, the only
// one whose shell takes them.
inline void randomize(Device& d, Generator& g)
{
    auto h = dbcom::dbcom_init(d.root().file("tmp/confd_get"), d.root().file("tmp/confd_set"), 1);
    const bool bridge = g.chance(40);
    if (bridge)
        try_set(h.get(), "system:wlanSettings:wlanSettingTable:wlan0:channel 6\n"
                         "system:wlanSettings:wlanSettingTable:wlan0:apMode 4\n");
    std::vector<const confd::KeyDef*> defs;
    for (const confd::KeyDef& k : confd::key_defs()) {
        const bool skip = confd::is_secret(*k.type) || k.key.ends_with(":encryption") ||
                          k.key.ends_with(":wdsEncryption") || k.key.starts_with("system:staSettings:") ||
                          (k.key.starts_with("system:wdsSettings:") != bridge) ||
                          (bridge && k.key.ends_with(":apMode")) ||
                          // This product has no 40 MHz channels.
                          k.key.ends_with(":channelWidth") || k.key.ends_with(":ntpAddr") || k.key.ends_with("Wins") ||
                          // The device's facts, and settings no shell command writes.
                          k.type->kind == confd::Kind::fact || k.key.ends_with(":amsdu") ||
                          k.key.ends_with(":extProtSpec") || k.key.ends_with(":clientSeparationDiffssid");
        if (!skip && g.chance(25))
            defs.push_back(&k);
    }
    std::shuffle(defs.begin(), defs.end(), g.rng());
    for (const confd::KeyDef* k : defs) {
        const std::string v = g.value(*k);
        std::string text = k->key + " " + v + "\n";
        const std::string record = k->key.substr(0, k->key.rfind(':') + 1);
        if (k->key.ends_with(":authenticationType"))
            text += record + "encryption " + kProfileEncryption.at(v) + "\n";
        // What the shell takes only together with another setting.
        if (k->key.ends_with(":sndRadIpAddr") || k->key.ends_with(":sndAcntIpAddr"))
            text += record + (k->key.ends_with(":sndRadIpAddr") ? "priRadIpAddr " : "priAcntIpAddr ") + "192.168.0.9\n";
        if (k->key.ends_with(":apMode") && v != "0" && v != "5")
            text += record + "channel 6\n";
        if (k->key.ends_with(":dataRate"))
            text += record + "operateMode 1\n";
        if (k->key.ends_with(":wdsAuthenticationtype"))
            text += record + "wdsEncryption " + kBridgeEncryption.at(v) + "\n";
        try_set(h.get(), text);
    }
    for (int i = 0, n = int(g.num(0, 2)); i < n; ++i)
        try_set(h.get(), "system:accessControlSettings:wlanAccessControlLocalTable:wlan0:02-00-00-00-00-0" +
                             std::to_string(i) + " 1\n");
}

// Settings no shell command gives every value the model allows: the export
// says so in a comment and the round trip cannot bring them back.
inline std::set<std::string> skipped_in(const std::string& exported)
{
    std::set<std::string> out;
    std::istringstream in(exported);
    const std::string mark = "# no command gives ";
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(mark))
            out.insert(line.substr(mark.size(), line.find(' ', mark.size()) - mark.size()));
    return out;
}

}  // namespace confctltest

// The exact writes of the handlers that group keys: which sets go out, with
// what text and in which order, and where the saves fall. A scripted store
// answers every get from a table of settings and accepts every set and save;
// the stored values alone (the end-to-end tests) cannot show the grouping.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "codec.h"
#include "dbcom.h"
#include "handlers.h"
#include "loopback.h"
#include "shell.h"
#include "stdin_feed.h"

namespace {

const std::string kRoot = storetest::use_temp_device_root();

using Store = std::map<std::string, std::string>;

constexpr std::uint8_t kGet = 1, kSet = 3, kSave = 5;

struct Write {
    std::uint8_t op;      // kSet or kSave
    std::string payload;  // as sent, a terminating NUL included
    bool operator==(const Write&) const = default;
};

void PrintTo(const Write& w, std::ostream* os) { *os << int(w.op) << " \"" << w.payload << '"'; }

Write set(const std::string& text) { return {kSet, text}; }
const Write kSaved{kSave, ""};

const std::string kRefusal = "21";

// What the scripted store holds and what it refuses. A refusal is the
// daemon's error 21 unless the script names another text, so that each
// printed form can be told apart.
struct Script {
    Store values = {};
    std::string refuse_set_with = {};  // refuse a set whose text holds this ("" none)
    int refuse_save = 0;               // refuse the n-th save (0 none)
    std::string refusal = kRefusal;    // the error text sent
};
const std::string kName = "SYSTEM_IP_BELONGS_TO_DHCP_IP_POOL";

storetest::Script reply(std::string payload, std::uint16_t flags = 0)
{
    return {{storetest::Reply{0, flags, 0, std::move(payload)}}, false};
}

// One reply line per name asked for (the names hold nothing to escape),
// with the table's value ("" when absent).
storetest::Script answer_get(const Store& store, std::string_view text)
{
    std::string out;
    while (!text.empty()) {
        const std::string name(text.substr(0, text.find('\n')));
        const auto it = store.find(name);
        out += name + " " + dbcom::escape_value(it == store.end() ? "" : it->second) + "\n";
        text.remove_prefix(std::min(text.size(), name.size() + 1));
    }
    return reply(out);
}

struct Outcome {
    std::vector<Write> writes;  // the sets and saves, in order
    std::string out;            // what the handler printed
};

// Runs `handler` on `line` against the scripted store, with the shell in
// operation mode `apmode` and `answer` typed at any question.
Outcome run_handler(void (*handler)(std::string&), std::string line, const Script& script, const std::string& apmode,
        const std::string& answer)
{
    int saves = 0;
    storetest::LoopbackServer srv(1, [&](const dbcom::Request& r) {
        if (r.operation == kGet)
            return answer_get(script.values, r.text());
        const bool refused = r.operation == kSave ? ++saves == script.refuse_save
                                                  : !script.refuse_set_with.empty() &&
                                                        r.text().find(script.refuse_set_with) != std::string::npos;
        return refused ? reply(script.refusal, 0x0001) : reply("");
    });
    dbcom::HandlePtr h = dbcom::dbcom_init(srv.get_name(), srv.set_name(), 1);
    EXPECT_TRUE(h);
    dbcom::Handle* saved_state = shell::state;
    const std::string saved_mode = shell::APMODE;
    shell::state = h.get();
    shell::APMODE = apmode;
    testing::internal::CaptureStdout();
    with_stdin(answer, [&] { handler(line); });
    std::fflush(stdout);
    Outcome result{{}, testing::internal::GetCapturedStdout()};
    shell::state = saved_state;
    shell::APMODE = saved_mode;

    for (const storetest::Seen& s : srv.seen())
        if (s.request.operation == kSet || s.request.operation == kSave)
            result.writes.push_back({s.request.operation, s.request.payload});
    return result;
}

// The device's reboot utility, which says that it ran.
void install_reboot()
{
    std::filesystem::create_directories(kRoot + "/sbin");
    std::ofstream(kRoot + "/sbin/reboot") << "#!/bin/sh\necho reboot\n";
    ASSERT_EQ(::chmod((kRoot + "/sbin/reboot").c_str(), 0755), 0);
}

const std::string kW = "system:wlanSettings:wlanSettingTable:wlan0:";
const std::string kSyslog = "system:logSettings:syslogStatus";
const std::string kAp = "system:wmmSettings:wmmApEdcaSettingTable:wlan0:";
const std::string kSta = "system:wmmSettings:wmmStaEdcaSettingTable:wlan0:";

std::string wmm_lines(const std::string& ac3, const std::string& ac4)
{
    return kAp + "3:wmmApEdcaMaxBurst " + ac3 + "\n" + kAp + "4:wmmApEdcaMaxBurst " + ac4 + "\n" + kSta +
           "3:wmmStaEdcaTxopLimit " + ac3 + "\n" + kSta + "4:wmmStaEdcaTxopLimit " + ac4 + "\n";
}

// A device of the worldwide region set to the United States.
const Store kCountry = {{"system:monitor:region", "WW"}, {"system:basicSettings:sysCountryRegion", "840"}};
const std::string kAsked = "country :germany\ncode :276\nChanged country/region is applied only after rebooting\n"
                           "Do you want to apply the change and reboot now('yes' or 'no')? ";

// A radio that is on, in 11ng at 20 MHz, with no schedule.
Store radio(Store more)
{
    more.insert({{kW + "radioStatus", "1"},
                 {kW + "operateMode", "2"},
                 {kW + "channelWidth", "0"},
                 {kW + "dataRate", "0"},
                 {kW + "channel", "0"},
                 {"system:basicSettings:scheduledWirelessStatus", "0"}});
    return more;
}

}  // namespace

TEST(Writes, GroupedAsTheCommandsSay)
{
    install_reboot();
    const std::string reset = kW + "operateMode 2\n" + kW + "apMode 0\n" + kW + "channel 0\n" + kW +
                              "preambleType 0\n" + kW + "txPower 0\n" + kW + "mcsRate 99\n" + kW +
                              "guardInterval 0\n" + kW + "channelWidth 0\n" + kW + "radioStatus 1\n";
    struct Case {
        const char* why;
        void (*handler)(std::string&);
        std::string line;
        Store store;
        std::vector<Write> writes;
        std::string apmode = "0";
        std::string answer = "";
    } cases[] = {
        {"address and mask in one set, its last line left to the client to end",
         commands::config_ip_address,
         "config ip address 10.0.0.5 255.255.255.0",
         {},
         {set("system:basicSettings:ipAddr 10.0.0.5\nsystem:basicSettings:netmaskAddr 255.255.255.0\n" +
              std::string(1, '\0')),
          kSaved}},
        {"address alone",
         commands::config_ip_address,
         "config ip address 10.0.0.5",
         {},
         {set("system:basicSettings:ipAddr 10.0.0.5\n" + std::string(1, '\0')), kSaved}},
        {"11b: mode, rate, WMM limits, width",
         commands::config_wlan_mode,
         "config interface wlan 2.4GHz mode 11b",
         radio({{kW + "dataRate", "108"}}),
         {set(kW + "operateMode 0\n" + kW + "dataRate 0\n" + wmm_lines("6016", "3264") + kW + "channelWidth 0\n"),
          kSaved}},
        {"11bg: mode, channel to auto, WMM limits, width",
         commands::config_wlan_mode,
         "config interface wlan 2.4GHz mode 11bg",
         radio({{kW + "channel", "14"}, {"system:monitor:channel20MHz:11bg", "Auto;1/2412MHz;13/2472MHz"}}),
         {set(kW + "operateMode 1\n" + kW + "channel 0\n" + wmm_lines("3008", "1504") + kW + "channelWidth 0\n"),
          kSaved}},
        {"11ng keeps its width",
         commands::config_wlan_mode,
         "config interface wlan 2.4GHz mode 11ng",
         radio({{kW + "operateMode", "1"}, {"system:monitor:channel20MHz:11ng", "Auto;1/2412MHz"}}),
         {set(kW + "operateMode 2\n" + wmm_lines("3008", "1504")), kSaved}},
        {"in client mode 11ng is the mode alone",
         commands::config_wlan_mode,
         "config interface wlan 2.4GHz mode 11ng",
         radio({{kW + "operateMode", "1"}}),
         {set(kW + "operateMode 2\n"), kSaved},
         "5"},
        {"width as one line",
         commands::config_wlan_channelwidth,
         "config interface wlan 2.4GHz channelwidth 40",
         radio({{"system:basicSettings:sysCountryRegion", "276"}, {"system:monitor:40MhzSupport:wlan0:276", "yes"}}),
         {set(kW + "channelWidth 1\n"), kSaved}},
        {"country: the code and its save, then the reset and its save",
         commands::config_country,
         "config country germany",
         kCountry,
         {set("system:basicSettings:sysCountryRegion 276\n"), kSaved, set(reset), kSaved},
         "0",
         "yes\n"},
        {"country not confirmed", commands::config_country, "config country germany", kCountry, {}, "0", "no\n"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(run_handler(c.handler, c.line, {c.store}, c.apmode, c.answer).writes, c.writes);
    }
}

TEST(Writes, StoreRefusalsInEachHandlersForm)
{
    install_reboot();
    const std::string standard = "error: " + kName + " \n";
    const Store radio_on = radio({});
    struct Case {
        const char* why;
        void (*handler)(std::string&);
        std::string line;
        Script script;
        std::string printed;  // the whole output
        int saves;            // saves sent; none after a refused set
        std::string apmode = "0";
        std::string answer = "";
    } cases[] = {
        {"AP name: the bare number", commands::config_apname, "config apname AP-1",
         {{}, "apName"}, "err 21 \n", 0},
        {"AP name: a refused save by name", commands::config_apname, "config apname AP-1",
         {{}, "", 1}, standard, 1},
        {"radio: no blank before the line end", commands::config_wlan_radio,
         "config interface wlan 2.4GHz radio enable", {radio_on, "radioStatus"}, "error: " + kName + "\n", 0},
        {"antenna: a blank before the colon", commands::config_wlan_antenna,
         "config interface wlan 2.4GHz antenna external", {radio_on, "antenna"}, "error : " + kName + "\n", 0},
        {"802.11d: the standard form", commands::config_wlan_countryIE,
         "config interface wlan 2.4GHz 11dSupport enable", {radio_on, "11dSupport"}, standard, 0},
        {"width: the standard form", commands::config_wlan_channelwidth,
         "config interface wlan 2.4GHz channelwidth 20", {radio_on, "channelWidth"}, standard, 0},
        {"country code refused: no reset, no reboot", commands::config_country, "config country germany",
         {kCountry, "sysCountryRegion"}, kAsked + standard, 0, "0", "yes\n"},
        {"country reset refused: the number after a blank, then the name", commands::config_country,
         "config country germany", {kCountry, "preambleType"}, kAsked + " err 21 \n" + standard, 1, "0",
         "yes\n"},
        {"country reset's save refused: the number, then the name", commands::config_country,
         "config country germany", {kCountry, "", 2}, kAsked + "err 21 \n" + standard, 2, "0", "yes\n"},
        {"DHCP VLAN: a refused set's text whole, not its masked number", commands::config_dhcp_vlanid,
         "config dhcp vlan-id 5", {{}, "dhcpsVlanId", 0, "1073741828"}, " err 1073741828 \n", 0},
        {"DHCP VLAN: a refused save's text whole", commands::config_dhcp_vlanid, "config dhcp vlan-id 5",
         {{}, "", 1, "4"}, "err 4 \n", 1},
        {"syslog port: a refused set's text whole", commands::config_syslog_port,
         "config log syslog-server-port 5140", {{{kSyslog, "1"}}, "syslogSrvPort", 0, "7 port busy"},
         " err 7 port busy \n", 0},
        {"syslog port: a refused save's text whole", commands::config_syslog_port,
         "config log syslog-server-port 5140", {{{kSyslog, "1"}}, "", 1, "7 port busy"}, "err 7 port busy \n", 1},
        {"leaving client mode reboots after a refused write", commands::config_wlan_operation_mode,
         "config interface wlan 2.4GHz operation-mode p2p", {radio({{kW + "channel", "6"}}), "apMode"},
         standard + "reboot\n", 0, "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const Outcome r = run_handler(c.handler, c.line, c.script, c.apmode, c.answer);
        EXPECT_EQ(r.out, c.printed);
        EXPECT_EQ(std::count(r.writes.begin(), r.writes.end(), kSaved), c.saves);
    }
}

// A listing reads its subtrees, starts the encryption tool on the secrets
// they hold, then reads its monitor values. When that second read is
// refused, the started run is let go, and the displays that then read for
// themselves open their secrets with runs of their own: the listing ends
// (it once could wait for ever on its own exchange) and shows the community
// as typed.
TEST(ListingWire, ASecondReadRefusedLetsTheStartedToolGo)
{
    const std::string bin = kRoot + "/usr/local/bin/";
    std::filesystem::create_directories(bin);
    // rot13 both ways, NULs kept; each run logged.
    std::ofstream(bin + "db_enc") << "#!/bin/sh\nf=\"$LUMBRIX_ROOT/tmp/enc_dec.txt\"\n"
                                     "echo \"$1\" >> \"$LUMBRIX_ROOT/tool.log\"\n"
                                     "tr 'a-zA-Z' 'n-za-mN-ZA-M' < \"$f\" > \"$f.out\"; cat \"$f.out\" > \"$f\"; "
                                     "rm -f \"$f.out\"\n";
    std::ofstream(bin + "date.sh") << "#!/bin/sh\necho 'Sun Dec 13 10:00:00 UTC+00:00 2026'\n";
    ASSERT_EQ(::chmod((bin + "db_enc").c_str(), 0755), 0);
    ASSERT_EQ(::chmod((bin + "date.sh").c_str(), 0755), 0);
    std::filesystem::remove(kRoot + "/tool.log");

    const std::string community = "system:remoteSettings:readOnlyCommunity";
    storetest::LoopbackServer srv(1, [&](const dbcom::Request& r) {
        if (r.operation == 4)  // every iterate: the community, sealed
            return reply(community + " choyvp\n");
        if (r.text().find("system:monitor:productId\n") != std::string::npos)
            return reply(kRefusal, 0x0001);  // the listing's read of its monitor values
        return answer_get({{community, "choyvp"}}, r.text());
    });
    dbcom::HandlePtr h = dbcom::dbcom_init(srv.get_name(), srv.set_name(), 1);
    ASSERT_TRUE(h);
    dbcom::Handle* saved_state = shell::state;
    const std::string saved_mode = shell::APMODE;
    shell::state = h.get();
    shell::APMODE = "0";
    ::alarm(30);  // a listing that waits on itself fails here, not at the suite's limit
    testing::internal::CaptureStdout();
    std::string cmd = "show configuration";
    commands::show_configuration(cmd);
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    ::alarm(0);
    shell::state = saved_state;
    shell::APMODE = saved_mode;

    EXPECT_NE(out.find("public"), std::string::npos) << out;
    std::ifstream log(kRoot + "/tool.log");
    const std::string runs((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_EQ(runs.rfind("decrypt-each\n", 0), 0u) << runs;
    EXPECT_NE(runs.find("decrypt\n"), std::string::npos) << runs;
    EXPECT_FALSE(std::filesystem::exists(kRoot + "/tmp/enc_dec.txt"));
}

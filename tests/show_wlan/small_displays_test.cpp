// The two wireless sections of the system listing, called in process with
// the shell's store handle on a real daemon: the radio's address line and
// the current wireless settings, which only a radio that is on shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "device.h"
#include "shell.h"
#include "show/wlan_show.h"

namespace {

// Prefix of the radio's own settings; every key the cases set is built from it.
const std::string kW = "system:wlanSettings:wlanSettingTable:wlan0:";

// Each test gets a fresh device. The constructor points shell::state at that device's store
// handle, so the display functions, called in process, read this device. The member d_ is built
// before the constructor body runs, so the handle is live when it is taken. The destructor clears
// shell::state again so no later code is left holding the handle of a device that is gone.
class SmallDisplays : public testing::Test {
protected:
    SmallDisplays() { shell::state = d_.handle(); }
    ~SmallDisplays() override { shell::state = nullptr; }

    void put(const lxtest::Settings& settings) { d_.put_unsaved(settings); }
    std::string get(const std::string& key) { return d_.get(key); }

    // What show_current_wlan_setting writes to its stream, and that nothing
    // reaches the terminal.
    std::string current_settings()
    {
        // The display writes to a temporary file while stdout is captured, so the test can check
        // both that its text went to the stream and that the terminal got nothing. After writing,
        // the file position is at the end, so ftell gives the byte count: the string is sized to
        // it, the stream rewound and the whole text read back.
        std::FILE* f = std::tmpfile();
        testing::internal::CaptureStdout();
        commands::show_current_wlan_setting(f);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        std::string text(static_cast<std::size_t>(std::ftell(f)), '\0');
        std::rewind(f);
        EXPECT_EQ(std::fread(text.data(), 1, text.size(), f), text.size());
        std::fclose(f);
        return text;
    }

    lxtest::Device d_;
};

TEST_F(SmallDisplays, RadioAddressWithColons)
{
    std::string mac = get("system:monitor:macAddress:wlan0");
    // The stored address is 17 characters, with separators at positions 2, 5, 8, 11 and 14. The
    // loop writes a colon at each, so for example 00-1A-2B-4D-5E-6F becomes 00:1A:2B:4D:5E:6F, the
    // form the display is expected to print.
    ASSERT_EQ(mac.size(), 17u);
    for (std::size_t i = 2; i < 17; i += 3)
        mac[i] = ':';
    testing::internal::CaptureStdout();
    commands::show_wlan_mac();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\tWireless interface macaddress for 2.4GHz band\t " + mac + "\n");
}

TEST_F(SmallDisplays, CurrentSettingsInWords)
{
    const struct {
        const char* why;
        std::vector<std::pair<std::string, std::string>> setup;
        std::string mode, ap_mode, rogue, policy;
    } cases[] = {
        {"factory", {}, "11ng", "access point(ap)", "disable", "mild"},
        {"code 3 is p2mp-ap, the policy 5 keeps its own spelling",
         {{kW + "operateMode", "1"},
          {kW + "apMode", "3"},
          {kW + "rogueApDetection", "1"},
          {kW + "rogueApDetectionPolicy", "5"}},
         "11bg",
         "point to multi point with wireless client association(p2mp-ap)",
         "enable",
         "modrate"},
        {"code 4 is p2mp",
         {{kW + "operateMode", "0"}, {kW + "apMode", "4"}, {kW + "rogueApDetectionPolicy", "1"}},
         "11b",
         "point to multi point(p2mp)",
         "disable",
         "aggressive"},
        {"client", {{kW + "apMode", "5"}}, "11ng", "client(station)", "disable", "mild"},
        {"p2p-ap", {{kW + "apMode", "2"}}, "11ng", "point to point with client association(p2p-ap)", "disable", "mild"},
        {"p2p", {{kW + "apMode", "1"}}, "11ng", "point to point(p2p)", "disable", "mild"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Every case starts from the same base (mode code 2, ap mode 0, detection 0, policy 10),
        // so no setting leaks from the previous case. The factory row shows that these codes read
        // as 11ng, access point, disable and mild.
        put({{kW + "operateMode", "2"},
             {kW + "apMode", "0"},
             {kW + "rogueApDetection", "0"},
             {kW + "rogueApDetectionPolicy", "10"}});
        if (!c.setup.empty())
            put(c.setup);
        EXPECT_EQ(current_settings(), "\ncurrent wireless settings for 802." + c.mode + "\n\taccess-point-mode  " +
                                          c.ap_mode + "\n\tcurrent-channel/frequency  " +
                                          get("system:monitor:currentChannel:wlan0") + "\n\trogue-ap-detection  " +
                                          c.rogue + "\n\trogue-ap-detection-policy  " + c.policy + "\n");
    }
    // With the radio off the whole section is left out, so nothing at all is written.
    put({{kW + "radioStatus", "0"}});
    EXPECT_EQ(current_settings(), "");
}

}  // namespace

// The key-to-word table's invariants, and its agreement with the settings the
// daemon actually keeps: a misspelt key in the table would leave a setting
// without its row in every display, silently.
#include <gtest/gtest.h>

#include <string>

#include "settings.h"
#include "show/displays.h"

namespace {

using commands::databaseList;
using commands::display_word;

TEST(KeyToWordTable, DisplayWordIsTheLabelsLastWord)
{
    for (const auto& e : databaseList()) {
        SCOPED_TRACE(std::string(e.key));
        const auto blank = e.label.rfind(' ');
        const auto word = display_word(e.key);
        if (blank == std::string_view::npos)
            EXPECT_FALSE(word);
        else
            EXPECT_EQ(word, e.label.substr(blank + 1));
    }
    const struct {
        const char* key;
        std::optional<std::string_view> word;
    } cases[] = {
        {"system:basicSettings:apName", "apname"},
        {"system:wlanSettings:wlanSettingTable:wlan0:uapsdStatus", std::nullopt},  // label without a blank
        {"system:wlanSettings:wlanSettingTable:wlan0:newSetting", std::nullopt},   // no slot
        {"system:basicSettings:apname", std::nullopt},                             // case counts
        {"system:basicSettings:apName:", std::nullopt},                            // whole key only
        {"", std::nullopt},
        {"system:vapSettings:vapSettingTable:wlan0:vap5:wepKey3", "key3"},
        {"system:wdsSettings:wdsSettingTable:wlan0:wds3:wdsWepPassPhrase", "wep-pass-phrase"},
        {"system:wmmSettings:wmmStaEdcaSettingTable:wlan0:4:wmmStaEdcaTxopLimit", "tx-op-limit"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(display_word(c.key), c.word) << c.key;
}

// Every table key is a setting the daemon keeps with its factory default (or
// a monitor key), and every setting of a profile, bridge or WMM record has a
// word: those records are shown row by row through this table.
TEST(KeyToWordTable, AgreesWithTheDaemonsSettings)
{
    for (const auto& e : databaseList()) {
        if (e.key.starts_with("system:monitor:"))
            continue;
        SCOPED_TRACE(std::string(e.key));
        const confd::KeyDef* d = confd::find_key(e.key);
        ASSERT_NE(d, nullptr) << "the daemon does not know it";
        // Secrets are sealed per device and facts are the device's own:
        // their defaults come with the device, not with the model.
        if (!confd::is_secret(*d->type) && d->type->kind != confd::Kind::fact) {
            EXPECT_TRUE(confd::valid(*d->type, d->def)) << "factory default '" << d->def << "'";
        }
    }

    int shown = 0;
    for (const confd::KeyDef& d : confd::key_defs()) {
        const std::string_view k = d.key;
        if (k.starts_with("system:vapSettings:") || k.starts_with("system:staSettings:") ||
            k.starts_with("system:wdsSettings:") || k.starts_with("system:wmmSettings:")) {
            ++shown;
            EXPECT_TRUE(display_word(k)) << k;
        }
    }
    EXPECT_EQ(shown, 8 * 19 + 13 + 4 * 9 + 2 * 16);
}

}  // namespace

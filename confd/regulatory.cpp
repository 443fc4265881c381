// Regulatory table of our own: channels 1-11 in the FCC-style domains, 1-13
// elsewhere, channel 14 for 11b in Japan only; 40 MHz withheld in a few
// domains that do not permit it.
#include "regulatory.h"

#include <algorithm>
#include <array>

namespace confd {

namespace {

// Most countries: channels 1 to 13, no channel 14, and 40 MHz channels allowed.
constexpr Country C(std::string_view n, std::string_view c)
{
    return {n, c, 13, false, true};
}
// Channels 1 to 11 only, with 40 MHz channels still allowed.
constexpr Country FCC(std::string_view n, std::string_view c)
{
    return {n, c, 11, false, true};
}
// Channels 1 to 13 like C, but with ht40 false, so channel_list gives only "Auto" for Band::ng40.
constexpr Country NO40(std::string_view n, std::string_view c)
{
    return {n, c, 13, false, false};
}

// In the order the shell lists them.
constexpr std::array kCountries = {
    C("albania", "8"),
    C("algeria", "12"),
    C("argentina", "32"),
    C("armenia", "51"),
    C("australia", "5000"),
    C("austria", "40"),
    C("azerbaijan", "31"),
    C("bahrain", "48"),
    C("belarus", "112"),
    C("belgium", "56"),
    C("belize", "84"),
    C("bolivia", "68"),
    C("brazil", "76"),
    C("brunei", "96"),
    C("bulgaria", "100"),
    FCC("canada", "5001"),
    C("chile", "152"),
    C("china", "156"),
    FCC("colombia", "170"),
    C("costarica", "188"),
    C("croatia", "191"),
    C("cyprus", "196"),
    C("czechrepublic", "203"),
    C("denmark", "208"),
    FCC("dominicanrepublic", "214"),
    C("ecuador", "218"),
    C("elsalvador", "222"),
    C("estonia", "233"),
    C("egypt", "818"),
    C("finland", "246"),
    C("france", "250"),
    C("georgia", "268"),
    C("germany", "276"),
    C("greece", "300"),
    FCC("guatemala", "320"),
    C("honduras", "340"),
    C("hongkong", "344"),
    C("hungary", "348"),
    C("iceland", "352"),
    C("india", "356"),
    C("indonesia", "360"),
    NO40("iran", "364"),
    C("ireland", "372"),
    C("israel", "376"),
    C("italy", "380"),
    Country{"japan", "392", 13, true, true},
    C("jordan", "400"),
    C("kazakhstan", "398"),
    C("korearepublic", "410"),
    C("kuwait", "414"),
    C("latvia", "428"),
    C("lebanon", "422"),
    C("liechtenstein", "438"),
    C("lithuania", "440"),
    C("luxembourg", "442"),
    C("macau", "446"),
    C("macedonia", "807"),
    C("malaysia", "458"),
    C("malta", "470"),
    C("marocco", "504"),
    FCC("mexico", "484"),
    C("monaco", "492"),
    C("netherlands", "528"),
    C("newzealand", "554"),
    NO40("northkorea", "408"),
    C("norway", "578"),
    C("oman", "512"),
    NO40("pakistan", "586"),
    FCC("panama", "591"),
    C("peru", "604"),
    C("philippines", "608"),
    C("poland", "616"),
    C("portugal", "620"),
    FCC("puertoRico", "630"),
    C("qatar", "634"),
    C("romania", "642"),
    C("russia", "643"),
    C("saudiarabia", "682"),
    C("singapore", "702"),
    C("slovakRepublic", "703"),
    C("slovenia", "705"),
    C("southafrica", "710"),
    C("spain", "724"),
    C("switzerland", "756"),
    C("sweden", "752"),
    NO40("syria", "760"),
    FCC("taiwan", "158"),
    C("thailand", "764"),
    C("trinidadandtobago", "780"),
    C("tunisia", "788"),
    C("turkey", "792"),
    C("ukraine", "804"),
    C("unitedarabemirates", "784"),
    C("unitedkingdom", "826"),
    FCC("unitedstates", "840"),
    C("uruguay", "858"),
    C("uzbekistan", "860"),
    C("venezuela", "862"),
    C("restofworld", "5100"),
    C("vietnam", "704"),
    NO40("yemen", "887"),
    C("zimbabwe", "716"),
};
// The header promises 102 settable countries: adding or removing a row breaks the build until this
// count and that promise are updated together.
static_assert(kCountries.size() == 102);

}  // namespace

// The span views the namespace-scope table, so it stays valid for the whole program.
std::span<const Country> countries()
{
    return kCountries;
}

// Linear search by the stored code, not by the name the operator types; the first row with that
// code wins, and an unknown code gives nullptr.
const Country* find_country(std::string_view code)
{
    auto it = std::find_if(kCountries.begin(), kCountries.end(), [&](const Country& c) { return c.code == code; });
    return it == kCountries.end() ? nullptr : &*it;
}

// Channels 1 to 13 sit 5 MHz apart from 2412 (1) to 2472 (13); channel 14 is off that grid at
// 2484, where the formula would give 2477.
int channel_mhz(int channel)
{
    return channel == 14 ? 2484 : 2407 + 5 * channel;
}

std::string channel_list(const Country& c, Band band)
{
    std::string out = "Auto";
    // Without 40 MHz permission, the 40 MHz mode offers automatic selection only.
    if (band == Band::ng40 && !c.ht40)
        return out;
    int last = c.last_channel;
    // Channel 14 is added only for 11b, and only where the country row sets channel14_11b.
    if (band == Band::b && c.channel14_11b)
        last = 14;
    // For the United States in Band::bg this builds "Auto;1/2412MHz;2/2417MHz;...;11/2462MHz"; for
    // Japan in Band::b it continues past 13/2472MHz to 14/2484MHz.
    for (int ch = 1; ch <= last; ++ch) {
        // Channel 14 is listed only for a country whose own last channel is at least 13.
        if (ch == 14 && c.last_channel < 13)
            continue;
        // Each entry starts with ';' and ends in '/', which lets the shell find ";N/" without
        // matching ";1" inside ";11".
        out += ';';
        out += std::to_string(ch);
        out += '/';
        out += std::to_string(channel_mhz(ch));
        out += "MHz";
    }
    return out;
}

}  // namespace confd

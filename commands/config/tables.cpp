// The two name tables the identity and time commands print and look up:
// countries with their numeric codes, and the time-zone records, and their
// printers. The names are what the operator types, compared exactly.
#include "config/tables.h"

#include <cstdio>

namespace commands {

namespace {

// Each row pairs the name an operator types with its numeric code, kept as text and not parsed
// here. Rows are listed in this order, not sorted. More rows than kCountryCount fails to compile;
// fewer would leave value-initialized rows at the end. A name such as "albania" also appears among
// the time zones, but the two tables are searched separately.
constexpr std::array<Country, kCountryCount> kCountries = {{
    {"albania", "8"}, {"algeria", "12"}, {"argentina", "32"}, {"armenia", "51"},
    {"australia", "5000"}, {"austria", "40"}, {"azerbaijan", "31"}, {"bahrain", "48"},
    {"belarus", "112"}, {"belgium", "56"}, {"belize", "84"}, {"bolivia", "68"}, {"brazil", "76"},
    {"brunei", "96"}, {"bulgaria", "100"}, {"canada", "5001"}, {"chile", "152"}, {"china", "156"},
    {"colombia", "170"}, {"costarica", "188"}, {"croatia", "191"}, {"cyprus", "196"},
    {"czechrepublic", "203"}, {"denmark", "208"}, {"dominicanrepublic", "214"}, {"ecuador", "218"},
    {"elsalvador", "222"}, {"estonia", "233"}, {"egypt", "818"}, {"finland", "246"},
    {"france", "250"}, {"georgia", "268"}, {"germany", "276"}, {"greece", "300"},
    {"guatemala", "320"}, {"honduras", "340"}, {"hongkong", "344"}, {"hungary", "348"},
    {"iceland", "352"}, {"india", "356"}, {"indonesia", "360"}, {"iran", "364"}, {"ireland", "372"},
    {"israel", "376"}, {"italy", "380"}, {"japan", "392"}, {"jordan", "400"}, {"kazakhstan", "398"},
    {"korearepublic", "410"}, {"kuwait", "414"}, {"latvia", "428"}, {"lebanon", "422"},
    {"liechtenstein", "438"}, {"lithuania", "440"}, {"luxembourg", "442"}, {"macau", "446"},
    {"macedonia", "807"}, {"malaysia", "458"}, {"malta", "470"}, {"marocco", "504"},
    {"mexico", "484"}, {"monaco", "492"}, {"netherlands", "528"}, {"newzealand", "554"},
    {"northkorea", "408"}, {"norway", "578"}, {"oman", "512"}, {"pakistan", "586"},
    {"panama", "591"}, {"peru", "604"}, {"philippines", "608"}, {"poland", "616"},
    {"portugal", "620"}, {"puertoRico", "630"}, {"qatar", "634"}, {"romania", "642"},
    {"russia", "643"}, {"saudiarabia", "682"}, {"singapore", "702"}, {"slovakRepublic", "703"},
    {"slovenia", "705"}, {"southafrica", "710"}, {"spain", "724"}, {"switzerland", "756"},
    {"sweden", "752"}, {"syria", "760"}, {"taiwan", "158"}, {"thailand", "764"},
    {"trinidadandtobago", "780"}, {"tunisia", "788"}, {"turkey", "792"}, {"ukraine", "804"},
    {"unitedarabemirates", "784"}, {"unitedkingdom", "826"}, {"unitedstates", "840"},
    {"uruguay", "858"}, {"uzbekistan", "860"}, {"venezuela", "862"}, {"restofworld", "5100"},
    {"vietnam", "704"}, {"yemen", "887"}, {"zimbabwe", "716"},
}};

// Each record's value is its own index: what the time-zone key stores.
constexpr std::array<TimeZone, kTimeZoneCount> kTimeZones = {{
    {"afghanistan", "0"}, {"albania", "1"}, {"algeria", "2"}, {"american-samoa", "3"},
    {"andorra", "4"}, {"angola", "5"}, {"anguilla", "6"}, {"antigua-and-barbuda", "7"},
    {"argentina", "8"}, {"armenia", "9"}, {"aruba", "10"}, {"australia-lordHoweIsland", "11"},
    {"australia-new-south-wales-capital-territory-victoria", "12"},
    {"australia-northern-territory", "13"}, {"australia-queensland", "14"},
    {"australia-south-australia-and-broken-hill", "15"}, {"australia-tasmania", "16"},
    {"australia-western", "17"}, {"austria", "18"}, {"azerbaijan", "19"}, {"bahamas", "20"},
    {"bahrain", "21"}, {"bangladesh", "22"}, {"barbados", "23"}, {"belarus", "24"},
    {"belgium", "25"}, {"belize", "26"}, {"benin", "27"}, {"bermuda", "28"}, {"bhutan", "29"},
    {"bolivia", "30"}, {"bonaire", "31"}, {"bosnia-herzegovina", "32"}, {"botswana", "33"},
    {"brazil-east-including-all-coast-and-brasilia", "34"}, {"brazil-fernando-de-noronha", "35"},
    {"brazil-trinity-of-acre", "36"}, {"brazil-west", "37"}, {"british-virgin-islands", "38"},
    {"brunei", "39"}, {"bulgaria", "40"}, {"burkina-faso", "41"}, {"burma", "42"},
    {"burundi", "43"}, {"cambodia", "44"}, {"cameroon", "45"}, {"canada-atlantic", "46"},
    {"canada-central", "47"}, {"canada-eastern", "48"}, {"canada-mountain", "49"},
    {"canada-newfoundland", "50"}, {"canada-pacific-and-yukon", "51"},
    {"canada-saskatchewan", "52"}, {"cape-verde", "53"}, {"cayman-islands", "54"},
    {"central-african-republic", "55"}, {"chad", "56"}, {"chile", "57"},
    {"chile-easter-island", "58"}, {"china", "59"}, {"christmas-islands", "60"},
    {"cocos-keeling-islands", "61"}, {"colombia", "62"}, {"congo", "63"}, {"cook-islands", "64"},
    {"costa-rica", "65"}, {"cote-d-ivoire", "66"}, {"croatia", "67"}, {"cuba", "68"},
    {"curacao", "69"}, {"cyprus", "70"}, {"czech-republic", "71"}, {"denmark", "72"},
    {"djibouti", "73"}, {"dominica", "74"}, {"the-dominican-republic", "75"}, {"ecuador", "76"},
    {"ecuador-galapagos-islands", "77"}, {"egypt", "78"}, {"el-salvador", "79"},
    {"equatorial-guinea", "80"}, {"eritrea", "81"}, {"estonia", "82"}, {"ethiopia", "83"},
    {"faroe-islands", "84"}, {"fiji", "85"}, {"finland", "86"}, {"france", "87"},
    {"french-guiana", "88"}, {"french-polynesia", "89"}, {"gabon", "90"}, {"the-gambia", "91"},
    {"georgia", "92"}, {"germany", "93"}, {"ghana", "94"}, {"gibraltar", "95"}, {"greece", "96"},
    {"greenland-scorsbysund", "97"}, {"greenland-thule", "98"}, {"grenada", "99"},
    {"guadeloupe", "100"}, {"guam", "101"}, {"guatemala", "102"}, {"guinea-bissau", "103"},
    {"guyana", "104"}, {"haiti", "105"}, {"hawaii", "106"}, {"honduras", "107"},
    {"hong-kong", "108"}, {"hungary", "109"}, {"iceland", "110"}, {"india", "111"},
    {"indonesia-central", "112"}, {"indonesia-east", "113"}, {"indonesia-west", "114"},
    {"iran", "115"}, {"iraq", "116"}, {"ireland", "117"}, {"israel", "118"}, {"italy", "119"},
    {"jamaica", "120"}, {"japan", "121"}, {"johnston-islands", "122"}, {"jordan", "123"},
    {"juan-fernandez-islands", "124"}, {"kazakhstan", "125"}, {"kenya", "126"}, {"kiribati", "127"},
    {"kuwait", "128"}, {"kyrgyzstan", "129"}, {"laos", "130"}, {"latvia", "131"},
    {"lebanon", "132"}, {"leeward-islands", "133"}, {"lesotho", "134"}, {"liberia", "135"},
    {"libya", "136"}, {"liechtenstein", "137"}, {"lithuania", "138"}, {"luxembourg", "139"},
    {"macao", "140"}, {"macedonia", "141"}, {"madagascar", "142"}, {"malawi", "143"},
    {"malaysia", "144"}, {"maldives", "145"}, {"mali", "146"}, {"malta", "147"},
    {"mariana-Islands", "148"}, {"martinique", "149"}, {"mauritania", "150"}, {"mauritius", "151"},
    {"mayotte", "152"}, {"mexico", "153"}, {"mexico-baj-n", "154"}, {"mexico-baj-s", "155"},
    {"midway-islands", "156"}, {"moldova", "157"}, {"monaco", "158"}, {"mongolia", "159"},
    {"montenegro", "160"}, {"montserrat", "161"}, {"morocco", "162"}, {"mozambique", "163"},
    {"namibia", "164"}, {"nauru", "165"}, {"nepal", "166"}, {"the-netherlands-antilles", "167"},
    {"the-netherlands", "168"}, {"new-caledonia", "169"}, {"new-hebrides", "170"},
    {"new-zealand", "171"}, {"new-zealand-chatham-island", "172"}, {"nicaragua", "173"},
    {"niger", "174"}, {"nigeria", "175"}, {"niue-islands", "176"}, {"norfolk-island", "177"},
    {"north-korea", "178"}, {"norway", "179"}, {"oman", "180"}, {"pakistan", "181"},
    {"palau", "182"}, {"panama", "183"}, {"papua-new-guinea", "184"}, {"paraguay", "185"},
    {"peru", "186"}, {"philippines", "187"}, {"pitcairn-island", "188"}, {"poland", "189"},
    {"portugal-azores", "190"}, {"portugal-madeira", "191"}, {"puerto-rico", "192"},
    {"qatar", "193"}, {"reunion", "194"}, {"romania", "195"}, {"russia-moscow", "196"},
    {"russian-fed-zone-1-kaliningrad", "197"}, {"russian-fed-zone-10-magadan", "198"},
    {"russian-fed-zone-11-petropavlovsk-kamchatsky", "199"},
    {"russian-fed-zone-2-st-petersburg", "200"}, {"russian-fed-zone-3-izhevsk", "201"},
    {"russian-fed-zone-4-ekaterinburg", "202"}, {"russian-fed-zone-5-novosibirsk", "203"},
    {"russian-fed-zone-6-krasnojarsk", "204"}, {"russian-fed-zone-7-irkutsk", "205"},
    {"russian-fed-zone-8-yakatsk", "206"}, {"russian-fed-zone-9-vladivostok", "207"},
    {"rwanda", "208"}, {"saint-pierre-and-miquelon", "209"}, {"san-marino", "210"},
    {"sao-tome-and-principe", "211"}, {"saudi-arabia", "212"}, {"senegal", "213"},
    {"serbia", "214"}, {"the-seychelles", "215"}, {"sierra-leone", "216"}, {"singapore", "217"},
    {"slovakia", "218"}, {"slovenia", "219"}, {"solomon-islands", "220"}, {"somalia", "221"},
    {"south-africa", "222"}, {"south-georgia", "223"}, {"south-korea", "224"}, {"spain", "225"},
    {"spain-canary-islands", "226"}, {"sri-lanka", "227"}, {"st-helena", "228"},
    {"st-kitts-nevis", "229"}, {"st-lucia", "230"}, {"st-vincent-and-the-grenadines", "231"},
    {"sudan", "232"}, {"suriname", "233"}, {"swaziland", "234"}, {"sweden", "235"},
    {"switzerland", "236"}, {"syria", "237"}, {"tahiti", "238"}, {"taiwan", "239"},
    {"tajikistan", "240"}, {"tanzania", "241"}, {"thailand", "242"}, {"togo", "243"},
    {"tonga", "244"}, {"trinidad-and-tobago", "245"}, {"tunisia", "246"}, {"turkey", "247"},
    {"turkmenistan", "248"}, {"turks-and-caicos-islands", "249"}, {"tuvalu", "250"},
    {"uganda", "251"}, {"ukraine", "252"}, {"ukraine-simferopol", "253"},
    {"united-arab-emirates", "254"}, {"united-kingdom", "255"}, {"uruguay", "256"},
    {"us-virgin-islands", "257"}, {"usa-alaska", "258"}, {"usa-aleutian-islands", "259"},
    {"usa-arizona", "260"}, {"usa-central", "261"}, {"usa-eastern", "262"}, {"usa-indiana", "263"},
    {"usa-mountain", "264"}, {"usa-pacific", "265"}, {"uzbekistan", "266"}, {"vanuatu", "267"},
    {"vatican-city", "268"}, {"venezuela", "269"}, {"vietnam", "270"}, {"wake-islands", "271"},
    {"wallis-and-futana-islands", "272"}, {"western-samoa", "273"}, {"windward-islands", "274"},
    {"yemen", "275"}, {"zaire-kasai", "276"}, {"zaire-kinshasa", "277"}, {"zambia", "278"},
    {"zimbabwe", "279"},
}};

// pair_chars(kCountries) is a template argument, so it is evaluated at compile time and kCountries
// must stay constexpr. pack_pairs then turns the rows into the storage that country_list wraps.
constexpr auto kCountryTexts = pack_pairs<pair_chars(kCountries)>(kCountries);
// Time zones are packed the same way. Their values run 0 to 279 in row order. A row inserted
// anywhere but the end shifts every later index, and time-zone values already stored would then
// name a different zone, so new zones belong at the end.
constexpr auto kTimeZoneTexts = pack_pairs<pair_chars(kTimeZones)>(kTimeZones);

// This is a linear scan in table order. It returns the first row whose name equals the argument
// exactly, so with duplicate names the earlier row wins. Case and hyphens count: "india" finds
// {"india", "356"}, "India" finds nothing, and a time zone must be typed with its hyphens, such as
// "new-zealand".
template <typename Row>
std::optional<Row> find_named(const TextPairs<Row>& table, std::string_view name)
{
    // Returning e constructs a copy inside the optional, so the caller keeps no reference into the
    // table.
    for (const Row& e : table)
        if (e.name == name)
            return e;
    return std::nullopt;
}

}  // namespace

// These are the views every lookup and listing goes through; each wraps packed text rather than
// the row arrays.
constexpr TextPairs<Country> country_list{kCountryTexts};
constexpr TextPairs<TimeZone> time_zone{kTimeZoneTexts};

// Thin wrappers that fix the table. A name present in only one table, such as a hyphenated zone
// name, is not found in the other.
std::optional<Country> find_country(std::string_view name) { return find_named(country_list, name); }
std::optional<TimeZone> find_time_zone(std::string_view name) { return find_named(time_zone, name); }

// Each row is written as name, comma, code, in table order. A newline follows every row whose
// index is a multiple of 3, and tabs follow the others. For example, index 0 gives "albania,8\n",
// index 1 "algeria,12\t\t", index 2 "argentina,32\t\t" and index 3 "armenia,51\n". So the first
// line holds one row and each later line holds three.
std::string country_listing()
{
    std::string out;
    // size() and operator[] come from the TextPairs view, and i drives both the row chosen and the
    // line-break rule.
    for (std::size_t i = 0; i < country_list.size(); ++i) {
        const Country& c = country_list[i];
        out += c.name;
        out += ',';
        out += c.code;
        if (i % 3 == 0)
            out += '\n';
        else
            out += c.name.size() < 12 ? "\t\t" : "\t";
    }
    // This ends the last line when the final row left tabs after it. When the final index was a
    // multiple of 3, the line had already ended, and this adds an empty line.
    out += '\n';
    return out;
}

void show_country()
{
    // The whole listing is built first and written with one fwrite by byte count, so nothing
    // depends on a terminating NUL.
    const std::string text = country_listing();
    std::fwrite(text.data(), 1, text.size(), stdout);
}

std::string timezone_listing()
{
    std::string out;
    // One zone name per line, in table order, without its stored value. Operators type these
    // names, not the numbers.
    for (const TimeZone& tz : time_zone) {
        out += tz.name;
        out += '\n';
    }
    // An empty line always follows the last zone name.
    out += '\n';
    return out;
}

void show_timezone()
{
    // Same output path as show_country: build the text, then write it to standard output in one
    // call.
    const std::string text = timezone_listing();
    std::fwrite(text.data(), 1, text.size(), stdout);
}

}  // namespace commands

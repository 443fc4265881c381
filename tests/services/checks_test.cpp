// The pure checks of the service and MAC-list commands: server and web
// addresses, dotted-address form, address order, the stored form of a MAC
// address and its look-up in a table listing. Where a check prints its
// reason, the printed text is part of the case.
#include <gtest/gtest.h>


#include "../support/captured.h"
#include "config/maclists.h"
#include "config/services.h"

using namespace commands;

namespace {

using lxtest::captured;

// The reserved-address refusal exactly as printed, with its line break, shared by the rows whose
// last field is 255 with or without a scheme in front.
const std::string kReserved =
    "error: This IP Address is not allowed, since IP address in format x.x.x.0\n and x.x.x.255 belongs to Reserved "
    "IP Address category.\n";

}  // namespace

TEST(CheckUrl, NamesSchemesAndAddresses)
{
    // Each row holds the input, the value check_url must return (0 for the accepted rows, 1 for
    // the refused ones), the exact text it must print, and a reason that SCOPED_TRACE shows when
    // the row fails.
    struct Case {
        const char* text;
        int result;
        // A std::string rather than const char* so that a row can hold kReserved directly.
        std::string printed;
        const char* why;
    } cases[] = {
        {"pool.ntp.org", 0, "", "letters and dots"},
        {"example.", 0, "", "an empty last label"},
        {"ftp.example.com", 0, "", "a label of nothing but scheme letters is a name"},
        {"https://tt.example", 0, "", "the same behind a scheme"},
        {"shttp.example.com", 0, "", "a scheme word inside a label, behind a letter of no scheme"},
        {"http://www.example.com/login", 0, "", "a scheme and a name"},
        {"https://10.0.0.5/index", 0, "", "a scheme and an address, the path cut off"},
        {"ftp://10.0.0.5:21", 0, "", "the port cut off at the scheme's colon"},
        {"10.0.0.5", 0, "", "an address"},
        {"ntp1.example.com", 1, "enter valid ip address \n", "a digit sends the whole text to the address check"},
        {"192.168.0.300", 1, "enter a valid ip address\n", "a field past 255"},
        {"10.0.0.255", 1, kReserved, "a reserved address"},
        {"http://10.0.0.255/", 1, kReserved, "a reserved address behind a scheme"},
        {"http://10.0.0.5abc", 1, "enter a valid ip address\n", "letters after the address are part of it"},
        {"my-ntp.org", 1, "", "a hyphen"},
        {"a_b.org", 1, "", "an underscore"},
        {"host/path", 1, "", "a slash before any scheme"},
        {"http://-x.org", 1, "", "a scheme followed by neither letter nor digit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + ": " + c.why);
        // Starts at -1, so a lambda that never ran cannot pass as either 0 or 1.
        int result = -1;
        // The printed text is compared first and the return value second; the lambda hands the
        // result out through its reference capture.
        EXPECT_EQ(captured([&] { result = check_url(c.text); }), c.printed);
        EXPECT_EQ(result, c.result);
    }
}

// Drives address_fields_ok with kIpAddress and maps its bool to 0 or 1 so the table reads like
// check_url's. A wrong field count (three, five or none) prints the text with a blank before the
// newline, while an empty, signed, out-of-range or blank-trailed field prints the other.
TEST(CheckIprange, FourFieldsOfZeroTo255)
{
    struct Case {
        const char* text;
        int result;
        const char* printed;
    } cases[] = {
        {"1.2.3.4", 0, ""},
        {"0.0.0.0", 0, ""},
        {"255.255.255.255", 0, ""},
        {"1.2.3", 1, "enter valid ip address \n"},
        {"1.2.3.4.5", 1, "enter valid ip address \n"},
        {"", 1, "enter valid ip address \n"},
        {"1.2.3.256", 1, "enter a valid ip address\n"},
        {"1..3.4", 1, "enter a valid ip address\n"},
        {"1.2.3.-4", 1, "enter a valid ip address\n"},
        {"1.2.3.4 ", 1, "enter a valid ip address\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int result = -1;
        EXPECT_EQ(captured([&] { result = address_fields_ok(c.text, kIpAddress) ? 0 : 1; }), c.printed);
        EXPECT_EQ(result, c.result);
    }
}

TEST(CheckIpRange, StartMustBeBelowEndAsNumbers)
{
    struct Case {
        const char* start;
        const char* end;
        int result;
        const char* why;
    } cases[] = {
        {"192.168.0.1", "192.168.0.2", 0, "below"},
        {"192.168.0.2", "192.168.0.2", 1, "equal"},
        {"192.168.0.3", "192.168.0.2", 1, "above"},
        {"9.0.0.1", "10.0.0.1", 0, "numbers, not text: 9 is below 10"},
        {"192.168.0.255", "192.168.1.0", 0, "the first octet is the most significant"},
        {"10.0.0.1", "9.255.255.255", 1, "the first octet decides over the rest"},
        {"1.2.3.4", "server", 1, "an end that is no address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Only the return value is compared here; anything the range check prints is not looked
        // at.
        EXPECT_EQ(check_ip_range(c.start, c.end), c.result);
    }
}

// stored_mac turns colon- or semicolon-separated pairs into upper-case, dash-separated ones, the
// same form that ends each key in the listing below.
TEST(MacForms, StoredFormAndLookUp)
{
    EXPECT_EQ(stored_mac("00:1a:2b:4d:5e:6f"), "00-1A-2B-4D-5E-6F");
    EXPECT_EQ(stored_mac("aa;bb:cc;dd:ee;ff"), "AA-BB-CC-DD-EE-FF");

    // Two lines in 'key value' form; listed_in must match the MAC against the key's last field on
    // any line, ignoring letter case.
    const std::string listing = "system:accessControlSettings:wlanAccessControlLocalTable:wlan0:00-1A-2B-4D-5E-6F 1\n"
                                "system:accessControlSettings:wlanAccessControlLocalTable:wlan0:02-00-00-00-00-01 1\n";
    struct Case {
        const char* mac;
        bool listed;
    } cases[] = {
        {"00-1A-2B-4D-5E-6F", true},
        {"00-1a-2b-4d-5e-6f", true},  // case aside
        {"02-00-00-00-00-01", true},  // not only the first line
        {"00-1A-2B-4D-5E-60", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mac);
        EXPECT_EQ(listed_in(listing, c.mac), c.listed);
    }
    // An empty listing must give no match.
    EXPECT_FALSE(listed_in("", "00-1A-2B-4D-5E-6F"));
}

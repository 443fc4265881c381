// The handler skeleton's pure parts: error numbers to names and the printed
// error forms, the argument and validator helpers, and the yes/no reader on
// standard input.
#include <gtest/gtest.h>

#include <string>

#include "../support/captured.h"
#include "config/conventions.h"
#include "shell.h"
#include "stdin_feed.h"

using namespace commands;

// error_name reads a leading decimal number and keeps its low 30 bits. It then indexes a table of
// 23 names, numbered 0 to 22. An index past the end gives UNKNOWN_ERROR_CODE. Text without a
// leading number, including the empty text and transport messages, reads as 0. Text after the
// number is ignored.
TEST(ErrorNames, NumberToName)
{
    struct Case {
        const char* err;
        const char* name;
        const char* why;
    } cases[] = {
        {"21", "SYSTEM_IP_BELONGS_TO_DHCP_IP_POOL", "last of the device's own"},
        {"22", "INVALID_CHARACTER", "text that is not printable UTF-8"},
        {"0", "YOU_SHOULD_NOT_SEE_THIS_ERROR_CODE", "first entry"},
        {"9 DHCP client on\n", "DHCP_CLIENT_ENABLED", "number followed by text"},
        {"Couldn't connect to /tmp/confd_get:  refused\n", "YOU_SHOULD_NOT_SEE_THIS_ERROR_CODE",
         "transport messages read as 0"},
        {"23", "UNKNOWN_ERROR_CODE", "one past the table"},
        {"1073741845", "SYSTEM_IP_BELONGS_TO_DHCP_IP_POOL", "0x40000015: only the low 30 bits count"},
        {"99999999999999999999999", "UNKNOWN_ERROR_CODE", "overlong number stays in bounds"},
        {"", "YOU_SHOULD_NOT_SEE_THIS_ERROR_CODE", "empty text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(error_name(c.err), c.name);
    }
}

// report_error looks up the name for a number and prints it in one of six layouts. The layouts
// differ in the spacing around the colon, in a trailing blank, and in whether "err" and the number
// come first on a line of their own.
TEST(ErrorNames, PrintedForms)
{
    struct Case {
        ErrorForm form;
        const char* out;
    } cases[] = {
        {kErrStandard, "error: SYSTEM_IP_BELONGS_TO_DHCP_IP_POOL \n"},
        {kErrTight, "error: SYSTEM_IP_BELONGS_TO_DHCP_IP_POOL\n"},
        {kErrSpaced, "error : SYSTEM_IP_BELONGS_TO_DHCP_IP_POOL\n"},
        {kErrNumber, "err 21 \n"},
        {kErrNumberThenName, "err 21 \nerror: SYSTEM_IP_BELONGS_TO_DHCP_IP_POOL \n"},
        {kErrLeadNumberThenName, " err 21 \nerror: SYSTEM_IP_BELONGS_TO_DHCP_IP_POOL \n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lxtest::captured([&] { report_error("21", c.form); }), c.out);
    }
}

// argument counts words from 1, so word 6 of this command is its value. A position past the end
// gives nothing, and so does a ? in the value's place.
TEST(Validators, ArgumentByPosition)
{
    const std::string cmd = "config interface wlan 2.4GHz beacon-interval 100";
    EXPECT_EQ(argument(cmd, 6), "100");
    EXPECT_EQ(argument(cmd, 7), std::nullopt);
    EXPECT_EQ(argument("config interface wlan 2.4GHz beacon-interval ?", 6), std::nullopt);
    // radio_of reads the word after wlan: 2.4GHz gives 0 and 5GHz gives 1. A command outside the
    // wlan menu gives -1.
    EXPECT_EQ(radio_of(cmd), 0);
    EXPECT_EQ(radio_of("config interface wlan 5GHz x"), 1);
    EXPECT_EQ(radio_of("config spanning-tree enable"), -1);
}

// parse_choice returns the code for an exact entry of the choice table. Otherwise it prints the
// given message with a newline and returns nothing. Case differences, a trailing blank and a
// prefix are not accepted.
TEST(Validators, ChoiceIsExactAndCaseSensitive)
{
    struct Case {
        const char* arg;
        std::optional<std::string_view> code;
    } cases[] = {
        {"enable", "1"}, {"disable", "0"}, {"Enable", std::nullopt},
        {"enable ", std::nullopt}, {"en", std::nullopt}, {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        std::optional<std::string_view> code;
        EXPECT_EQ(lxtest::captured([&] { code = parse_choice(c.arg, kEnableDisable, "enter a valid option"); }),
                  c.code ? "" : "enter a valid option\n");
        EXPECT_EQ(code, c.code);
    }
}

// parse_number accepts only unsigned decimal digits inside the inclusive bounds, and leading zeros
// are allowed. It prints the message and returns nothing for a sign, a letter, empty text or an
// out-of-range value.
TEST(Validators, NumberRangeBoundaries)
{
    struct Case {
        const char* arg;
        std::optional<int> value;
        const char* why;
    } cases[] = {
        {"100", 100, "low bound"},
        {"1000", 1000, "high bound"},
        {"99", std::nullopt, "below"},
        {"1001", std::nullopt, "above"},
        {"0100", 100, "leading zero"},
        {"10a", std::nullopt, "not a number"},
        {"-100", std::nullopt, "sign"},
        {"", std::nullopt, "empty"},
        {"4294967396", std::nullopt, "wraps to 100 in 32 bits: must not pass"},
        {"99999999999999999999", std::nullopt, "far too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::optional<int> value;
        EXPECT_EQ(
            lxtest::captured([&] { value = parse_number(c.arg, 100, 1000, "enter a valid value [range: 100-1000]"); }),
            c.value ? "" : "enter a valid value [range: 100-1000]\n");
        EXPECT_EQ(value, c.value);
    }
}

// get_yes_or_no returns 1 only for a line of exactly "yes" ending in a newline. A missing newline,
// end of input, a trailing blank or any other case gives 0.
TEST(YesOrNo, OnlyExactlyYes)
{
    struct Case {
        const char* input;
        int answer;
    } cases[] = {
        {"yes\n", 1}, {"yes \n", 0}, {"Yes\n", 0}, {"y\n", 0}, {"\n", 0}, {"yes", 0}, {"", 0}, {"YES\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        int got = -1;
        with_stdin(c.input, [&] { got = get_yes_or_no(); });
        EXPECT_EQ(got, c.answer);
    }
}

TEST(YesOrNo, ConsumesOneWholeLineOnly)
{
    // A long answer must not leave its tail to be read as the next command.
    int first = -1, second = -1;
    // The first line is 80 x's followed by "yes". The first call must read up to that newline and
    // refuse the whole line, so the second call sees a clean "yes".
    with_stdin(std::string(80, 'x') + "yes\nyes\n", [&] {
        first = get_yes_or_no();
        second = get_yes_or_no();
    });
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

// With no store handle, both the write and the read fail. Each prints the standard error form for
// code 0 once.
TEST(StoreCalls, NoHandleIsAFailureNotASuccess)
{
    dbcom::Handle* saved = shell::state;
    shell::state = nullptr;
    EXPECT_EQ(lxtest::captured([] {
                  EXPECT_FALSE(write_and_save("system:basicSettings:apName", "x"));
                  EXPECT_EQ(read_one("system:basicSettings:apName"), std::nullopt);
              }),
              "error: YOU_SHOULD_NOT_SEE_THIS_ERROR_CODE \nerror: YOU_SHOULD_NOT_SEE_THIS_ERROR_CODE \n");
    // The shared handle is put back here. Failed EXPECTs do not return early, so this restore runs
    // in every case.
    shell::state = saved;
}

// What the service commands share (remote management, SNMP, RADIUS, time,
// DHCP server, syslog, HTTP redirect): the "service switched off" gate, the
// server and web address checks, and the rows of the setters that take an
// address or a number with a gate of their own.
//
// Everything prints its own refusals on standard output; nothing here builds
// a command line or a path from what the operator typed.
#pragma once

#include <string_view>

#include "config/conventions.h"

namespace commands {

// 0 when the on/off setting `key` holds "0" (the service is off), else 1;
// a failed read is printed in the standard form and answers 1.
int server_status(std::string_view key);

// 0 for a dotted address of four fields of 0 to 255; else 1 after printing
// "enter valid ip address " or "enter a valid ip address".
int check_iprange(std::string_view text);
// 0 when `start` is below `end` as 32-bit addresses; 1 otherwise (equal, or
// either one not an address).
int check_ip_range(std::string_view start, std::string_view end);
// 0 when the text may name a server or web page: a name of letters and dots,
// a scheme ("http://", "https://", "ftp://") and a name, or a usable dotted
// address, alone or behind a scheme; 1 otherwise. The address checks print
// their reasons.
int check_url(std::string_view text);

// A setting that only makes sense while a service is on.
struct ServiceGate {
    std::string_view key;      // its on/off setting; empty for no gate
    std::string_view refusal;  // printed when the service is off
};

// Gates, argument (usage when missing), service gate, own check, then a
// number: `not_digits` unless only digits, `out_of_range` outside
// [low, high]. Stored as typed; the set and the save print errors in their
// own forms.
struct NumberSetting {
    std::string_view path;
    int token;
    unsigned gates;
    ServiceGate needs = {};
    bool (*allowed)() = nullptr;  // prints its own refusal
    int low = 0, high = 0;
    std::string_view not_digits, out_of_range;
    std::string_view key;
    ErrorForm set_form = kErrStandard, save_form = kErrStandard;
};
void apply_number(const NumberSetting& row, std::string_view cmd);

// Gates, argument (usage when missing), service gate, own check, then a host
// address checked with `refusals`; set and save.
struct AddressSetting {
    std::string_view path;
    int token;
    unsigned gates;
    ServiceGate needs = {};
    bool (*allowed)() = nullptr;
    AddressRefusals refusals = kAddress;
    std::string_view key;
};
void apply_address(const AddressSetting& row, std::string_view cmd);

// False, after printing the refusal, when the gate's service is off.
bool service_on(const ServiceGate& gate);

}  // namespace commands

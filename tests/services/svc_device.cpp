/*
 * Shared drivers for the service tests: each turns command and expected-text pairs into lxtest
 * rows run against a Device, so the test files hold only tables.
 */
#include "svc_device.h"

namespace svctest {

void run_cases(const std::vector<Case>& cases)
{
    lxtest::run_case_rows<Device>(cases);
}

void expect_all_refused(Device& d, const std::vector<std::string>& commands, const std::string& refusal)
{
    lxtest::Lines lines;
    for (const std::string& c : commands)
        lines.emplace_back(c, refusal);
    lxtest::expect_lines(d, lines);
}

void expect_usages(const std::vector<std::pair<std::string, std::string>>& commands_and_usages)
{
    lxtest::Lines commands;
    for (const auto& [cmd, text] : commands_and_usages)
        commands.emplace_back(cmd, usage(text));
    Device d;
    lxtest::expect_alone_and_asked(d, commands);
}

}  // namespace svctest

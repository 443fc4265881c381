#include "svc_device.h"

#include <gtest/gtest.h>

namespace svctest {

void run_cases(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.why) + ": " + c.input);
        Device d;
        if (!c.setup.empty())
            d.put(c.setup);
        const std::string before = d.saved();
        EXPECT_EQ(d.run(c.input), c.printed);
        if (c.expect.empty()) {
            EXPECT_EQ(d.saved(), before) << "a refusal saved something";
        }
        for (const auto& [k, v] : c.expect)
            EXPECT_EQ(d.get(k), v) << k;
    }
}

void expect_one_run(Device& d, const std::vector<Line>& lines)
{
    const std::string before = d.saved();
    std::string input, expected;
    for (const Line& l : lines) {
        input += l.typed + "\n";
        expected += l.printed;
    }
    EXPECT_EQ(d.run(input), expected);
    EXPECT_EQ(d.saved(), before);
}

void expect_all_refused(Device& d, const std::vector<std::string>& commands, const std::string& refusal)
{
    std::vector<Line> lines;
    for (const std::string& c : commands)
        lines.push_back({c, refusal});
    expect_one_run(d, lines);
}

void expect_usages(const std::vector<std::pair<std::string, std::string>>& commands_and_usages)
{
    std::vector<Line> lines;
    for (const auto& [cmd, text] : commands_and_usages) {
        lines.push_back({cmd, usage(text)});
        lines.push_back({cmd + " ?", usage(text)});
    }
    Device d;
    expect_one_run(d, lines);
}

}  // namespace svctest

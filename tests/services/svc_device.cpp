#include "svc_device.h"

#include <gtest/gtest.h>

namespace svctest {

Device::Device()
{
    daemon_.emplace(root_);
    h_ = dbcom::dbcom_init(root_.file("tmp/confd_get"), root_.file("tmp/confd_set"), 1);
}

std::string Device::get(const std::string& key)
{
    std::string value, err;
    dbcom::dbcom_get_one(h_.get(), key, value, err);
    EXPECT_EQ(err, "") << key;
    return value;
}

void Device::put(const Settings& settings)
{
    std::string text, result, err;
    for (const auto& [k, v] : settings)
        text += k + " " + v + "\n";
    ASSERT_EQ(dbcom::dbcom_set_buffer(h_.get(), text, result, err), 0) << err;
    ASSERT_EQ(dbcom::dbcom_save(h_.get(), result, err), 0) << err;
}

std::string Device::run(const std::string& input)
{
    lxtest::RunResult r = lxtest::run_cli(root_, input, {}, 60);
    EXPECT_EQ(r.status, 0);
    return r.out;
}

std::string Device::decrypt(const std::string& sealed) const
{
    root_.write("tmp/enc_dec.txt", sealed + std::string(1, '\0'));
    lxtest::run_program(root_, {lxtest::bin("db_enc"), "decrypt"});
    const std::string out = root_.read("tmp/enc_dec.txt");
    return out.substr(0, out.find('\0'));
}

std::string usage(const std::string& text)
{
    return "\n\r" + text + "\n\r\n";
}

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

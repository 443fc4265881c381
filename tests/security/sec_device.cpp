#include "sec_device.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace sectest {

Device::Device(Model model)
{
    if (model == Model::kv530) {
        std::string record = root_.read("dev/mtd1");
        const std::string field = "productid = ";
        const std::size_t at = record.find(field);
        EXPECT_NE(at, std::string::npos) << record;
        const std::size_t end = record.find('\n', at);
        record.replace(at + field.size(), end - at - field.size(), "KV530");
        root_.write("dev/mtd1", record);
    }
    daemon_.emplace(root_);
    h_ = dbcom::dbcom_init(root_.file("tmp/confd_get"), root_.file("tmp/confd_set"), 1);
    EXPECT_TRUE(h_);
}

std::string Device::get(const std::string& key)
{
    std::string value, err;
    EXPECT_EQ(dbcom::dbcom_get_one(h_.get(), key, value, err), 0) << key << ": " << err;
    return value;
}

void Device::put(const Settings& settings)
{
    if (settings.empty())
        return;
    std::string text, result, err;
    for (const auto& [k, v] : settings)
        text += k + " " + v + "\n";
    ASSERT_EQ(dbcom::dbcom_set_buffer(h_.get(), text, result, err), 0) << err;
    ASSERT_EQ(dbcom::dbcom_save(h_.get(), result, err), 0) << err;
}

std::string Device::run(const std::string& input)
{
    const lxtest::RunResult r = lxtest::run_cli(root_, input, {}, 60);
    EXPECT_EQ(r.status, 0);
    return r.out;
}

std::string Device::decrypt(const std::string& sealed) const
{
    root_.write("tmp/enc_dec.txt", sealed + std::string(1, '\0'));
    ::chmod(root_.file("tmp/enc_dec.txt").c_str(), 0600);
    const lxtest::RunResult r = lxtest::run_program(root_, {root_.file("usr/local/bin/db_enc"), "decrypt"});
    std::string plain = root_.read("tmp/enc_dec.txt");
    ::unlink(root_.file("tmp/enc_dec.txt").c_str());
    if (r.status != 0)
        return {};
    return plain.substr(0, plain.find('\0'));
}

std::string usage(const std::string& text)
{
    return "\n\r" + text + "\n\r\n";
}

void run_cases(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.why) + ": " + c.line);
        Device d(c.model);
        d.put(c.setup);
        const std::string before = d.saved();
        EXPECT_EQ(d.run(c.line + "\n"), c.out);
        if (c.expect.empty()) {
            EXPECT_EQ(d.saved(), before) << "something was written";
        }
        for (const auto& [k, v] : c.expect)
            EXPECT_EQ(d.get(k), v) << k;
    }
}

void run_refusals(const Settings& setup, const std::vector<std::pair<std::string, std::string>>& lines, Model model)
{
    Device d(model);
    d.put(setup);
    const std::string before = d.saved();
    std::string input, expected;
    for (const auto& [line, printed] : lines) {
        input += line + "\n";
        expected += printed;
    }
    EXPECT_EQ(d.run(input), expected);
    EXPECT_EQ(d.saved(), before) << "something was written";
}

}  // namespace sectest

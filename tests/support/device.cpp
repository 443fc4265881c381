#include "device.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace lxtest {

namespace {

// The manufacturing record names the product on a line of its own; the
// daemon reads it once, when it starts.
void name_product(const TempRoot& root, const std::string& product)
{
    std::string record = root.read("dev/mtd1");
    const std::string field = "productid = ";
    const std::size_t at = record.find(field);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no product identifier in the manufacturing record:\n" << record;
        return;
    }
    const std::size_t end = record.find('\n', at);
    record.replace(at + field.size(), end - at - field.size(), product);
    root.write("dev/mtd1", record);
}

// The region line of etc/device-info replaced; the daemon reads it when it
// starts.
void name_region(const TempRoot& root, const std::string& region)
{
    const std::string key = "system:monitor:region ";
    std::string info = root.read("etc/device-info");
    const std::size_t at = info.find(key);
    if (at != std::string::npos)
        info.erase(at, info.find('\n', at) + 1 - at);
    root.write("etc/device-info", info + key + region + "\n");
}

}  // namespace

DeviceFacts with_product(const std::string& product, int run_limit_s)
{
    DeviceFacts facts;
    facts.product = product;
    facts.run_limit_s = run_limit_s;
    return facts;
}

DeviceFacts with_region(const std::string& region)
{
    DeviceFacts facts;
    facts.region = region;
    return facts;
}

Device::Device(const DeviceFacts& facts) : run_limit_s_(facts.run_limit_s)
{
    if (!facts.device_info.empty())
        root_.write("etc/device-info", facts.device_info);
    if (!facts.product.empty())
        name_product(root_, facts.product);
    if (!facts.region.empty())
        name_region(root_, facts.region);
    if (facts.config_unwritable) {
        // A directory where the file was: the daemon cannot rename over it.
        std::filesystem::remove(root_.file("var/config"));
        root_.write("var/config/keep", "");
    }
    daemon_.emplace(root_);
    connect();
}

void Device::connect()
{
    h_ = dbcom::dbcom_init(root_.file("tmp/confd_get"), root_.file("tmp/confd_set"), 1);
    EXPECT_TRUE(h_);
}

std::string Device::get(const std::string& key)
{
    std::string value, err;
    EXPECT_EQ(dbcom::dbcom_get_one(h_.get(), key, value, err), 0) << key << ": " << err;
    return value;
}

// The daemon's answer to setting `settings`, "" when it refused them.
std::string Device::set(const Settings& settings)
{
    std::string text, result, err;
    for (const auto& [k, v] : settings)
        text += k + " " + v + "\n";
    EXPECT_EQ(dbcom::dbcom_set_buffer(h_.get(), text, result, err), 0) << err << "\n" << text;
    return result;
}

void Device::put(const Settings& settings)
{
    if (settings.empty())
        return;
    std::string result = set(settings), err;
    ASSERT_EQ(dbcom::dbcom_save(h_.get(), result, err), 0) << err;
}

void Device::put_unsaved(const Settings& settings)
{
    if (!settings.empty())
        set(settings);
}

std::string Device::run(const std::string& input)
{
    const RunResult r = run_cli(root_, input, {}, run_limit_s_);
    EXPECT_EQ(r.status, 0);
    connect();  // a reboot or a restore restarts the daemon
    return r.out;
}

// The tool works on a NUL-terminated text in a file of the root's, which
// holds a secret in the clear while it works: owner-only, and gone after.
std::string Device::decrypt(const std::string& sealed) const
{
    root_.write("tmp/enc_dec.txt", sealed + std::string(1, '\0'));
    ::chmod(root_.file("tmp/enc_dec.txt").c_str(), 0600);
    const RunResult r = run_program(root_, {root_.file("usr/local/bin/db_enc"), "decrypt"});
    std::string plain = root_.read("tmp/enc_dec.txt");
    ::unlink(root_.file("tmp/enc_dec.txt").c_str());
    if (r.status != 0)
        return {};
    return plain.substr(0, plain.find('\0'));
}

std::string Device::seal(const std::string& plain) const
{
    root_.write("tmp/enc_dec.txt", plain + std::string(1, '\0'));
    const RunResult r = run_program(root_, {root_.file("usr/local/bin/db_enc"), "encrypt"});
    EXPECT_EQ(r.status, 0) << r.out;
    std::string sealed = root_.read("tmp/enc_dec.txt");
    return sealed.substr(0, sealed.find('\0'));
}

std::string usage(const std::string& text)
{
    return "\n\r" + text + "\n\r\n";
}

void expect_unsaved_run(Device& d, const std::string& input, const std::string& expected)
{
    const std::string before = d.saved();
    EXPECT_EQ(d.run(input), expected);
    EXPECT_EQ(d.saved(), before) << "something was written";
}

void expect_lines(Device& d, const Lines& lines)
{
    std::string input, expected;
    for (const auto& [line, printed] : lines) {
        input += line + "\n";
        expected += printed;
    }
    expect_unsaved_run(d, input, expected);
}

void expect_alone_and_asked(Device& d, const Lines& commands)
{
    Lines lines;
    for (const auto& [cmd, printed] : commands) {
        lines.emplace_back(cmd, printed);
        lines.emplace_back(cmd + " ?", printed);
    }
    expect_lines(d, lines);
}

}  // namespace lxtest

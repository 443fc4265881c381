#include "device.h"

#include <gtest/gtest.h>

#include <regex>

namespace sstest {

namespace {

// The wired address in lower case: the display shows it in capitals.
const char* const kIdentity = "system:monitor:region WW\n"
                              "system:monitor:productId LX2400\n"
                              "system:monitor:sysSerialNumber LX0012345678\n"
                              "system:monitor:sysVersion V1.4.2\n"
                              "system:monitor:macAddress:wlan0 02-4C-58-12-34-57\n"
                              "system:monitor:ethernetMacAddress 02-4c-58-12-34-56\n";

}  // namespace

Device::Device(const Settings& facts)
{
    std::string info = kIdentity;
    for (const auto& [k, v] : facts)
        info += k + " " + v + "\n";
    root_.write("etc/device-info", info);
    daemon_ = std::make_unique<lxtest::Daemon>(root_);
    h_ = dbcom::dbcom_init(root_.file("tmp/confd_get"), root_.file("tmp/confd_set"), 1);
}

Device::~Device() = default;

void Device::put(const Settings& settings)
{
    std::string text, result, err;
    for (const auto& [k, v] : settings)
        text += k + " " + v + "\n";
    ASSERT_EQ(dbcom::dbcom_set_buffer(h_.get(), text, result, err), 0) << err;
    ASSERT_EQ(dbcom::dbcom_save(h_.get(), result, err), 0) << err;
}

std::string Device::seal(const std::string& plain)
{
    root_.write("tmp/enc_dec.txt", plain + std::string(1, '\0'));
    lxtest::RunResult r = lxtest::run_program(root_, {root_.file("usr/local/bin/db_enc"), "encrypt"});
    EXPECT_EQ(r.status, 0) << r.out;
    std::string sealed = root_.read("tmp/enc_dec.txt");
    return sealed.substr(0, sealed.find('\0'));
}

std::string Device::run(const std::string& input)
{
    lxtest::RunResult r = lxtest::run_cli(root_, input, {}, 40);
    EXPECT_EQ(r.status, 0);
    return r.out;
}

std::string mask_date(std::string text)
{
    static const std::regex date(
        R"(\t[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] \d\d:\d\d:\d\d UTC[+-]\d\d:\d\d \d{4}\n)");
    return std::regex_replace(text, date, "\t<date>\n");
}

std::string mask_after(std::string text, const std::string& prefix)
{
    std::size_t pos = 0;
    while ((pos = text.find(prefix, pos)) != std::string::npos) {
        if (pos == 0 || text[pos - 1] == '\n') {
            std::size_t start = pos + prefix.size();
            std::size_t end = text.find('\n', start);
            text.replace(start, end - start, "#");
        }
        pos += prefix.size();
    }
    return text;
}

}  // namespace sstest

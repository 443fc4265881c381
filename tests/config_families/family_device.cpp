#include "family_device.h"

namespace families {

Device::Device(Model model) : lxtest::Device(lxtest::with_product(model == Model::split_isolation ? "KV530" : "")) {}

void run_cases(const std::vector<Case>& cases)
{
    lxtest::run_case_rows<Device>(cases);
}

void run_without_argument(const std::vector<std::pair<std::string, std::string>>& commands, Model model)
{
    Device d(model);
    std::string input, expected;
    for (const auto& [cmd, printed] : commands) {
        input += cmd + "\n" + cmd + " ?\n";
        expected += printed + printed;
    }
    lxtest::expect_unsaved_run(d, input, expected);
}

}  // namespace families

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
    lxtest::expect_alone_and_asked(d, commands);
}

}  // namespace families

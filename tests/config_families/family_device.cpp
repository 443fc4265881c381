/*
 * Builds the command-family device from a Model by choosing its product record and configuration
 * flag, then passes rows and commands to the shared lxtest runners.
 */
#include "family_device.h"

namespace families {

namespace {

lxtest::DeviceFacts facts(Model model)
{
    // Only split_isolation carries a product record, "KV530"; every other model gets an empty one.
    lxtest::DeviceFacts f = lxtest::with_product(model == Model::split_isolation ? "KV530" : "");
    f.config_unwritable = model == Model::config_unwritable;
    return f;
}

}  // namespace

Device::Device(Model model) : lxtest::Device(facts(model)) {}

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

#include "sec_device.h"

namespace sectest {

// A profile or bridge run may take up to a minute.
Device::Device(Model model) : lxtest::Device(lxtest::with_product(model == Model::kv530 ? "KV530" : "", 60)) {}

void run_cases(const std::vector<Case>& cases)
{
    lxtest::run_case_rows<Device>(cases);
}

void run_refusals(const Settings& setup, const std::vector<std::pair<std::string, std::string>>& lines, Model model)
{
    Device d(model);
    d.put(setup);
    lxtest::expect_lines(d, lines);
}

}  // namespace sectest

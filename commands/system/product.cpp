/*
 * Learns the device's model by running the record utility with its captured output and taking the
 * third field of the first line that holds "productid". is_model chains the two steps: it reads
 * the record, then compares the identifier with the model asked for.
 */
#include "system/product.h"

#include <algorithm>
#include <cstdio>

#include "config/conventions.h"
#include "system/utility.h"
#include "text.h"

namespace commands {

std::optional<std::string> read_manufacturing_record()
{
    // The utility resolves the record's device path under the device root.
    const UtilityResult r = run_utility(Utility{"/usr/local/bin/printmd", {"/dev/mtd1"}, std::nullopt, false});
    // The utility's standard error reaches the operator whatever its status.
    std::fputs(r.err.c_str(), stderr);
    if (r.status < 0)
        return std::nullopt;
    return r.out;
}

std::string product_identifier(std::string_view record)
{
    const auto line = dbcom::first_line_containing(record, "productid");
    if (!line)
        return {};
    // Fields are runs of characters other than blanks and tabs.
    std::size_t pos = 0;
    for (int field = 1;; ++field) {
        pos = line->find_first_not_of(" \t", pos);
        if (pos == std::string_view::npos)
            return {};
        const std::size_t end = line->find_first_of(" \t", pos);
        if (field == 3)
            return std::string(line->substr(pos, std::min<std::size_t>(end - pos, 5)));
        if (end == std::string_view::npos)
            return {};
        pos = end;
    }
}

std::optional<bool> is_model(std::string_view model)
{
    const auto record = read_manufacturing_record();
    if (!record) {
        say("Error in opening the file");
        return std::nullopt;
    }
    return product_identifier(*record) == model;
}

}  // namespace commands

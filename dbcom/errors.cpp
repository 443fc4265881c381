// Error texts to numbers and names. The text comes from the peer: the number
// is masked and bounded before it indexes the table.
#include "errors.h"

namespace dbcom {

int error_number(std::string_view err)
{
    unsigned long long n = 0;
    for (std::size_t i = 0; i < err.size() && err[i] >= '0' && err[i] <= '9'; ++i)
        n = ((n * 10) + static_cast<unsigned>(err[i] - '0')) & 0x3fffffffu;
    return static_cast<int>(n);
}

std::string_view error_name(std::string_view err)
{
    const auto n = static_cast<std::size_t>(error_number(err));
    return n < error_code_list.size() ? error_code_list[n] : std::string_view("UNKNOWN_ERROR_CODE");
}

}  // namespace dbcom

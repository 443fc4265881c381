// The store's error numbers and their names: one table for the daemon, which
// sends a number as the text of a refused request, and for the shell, which
// prints the name of the number it receives. The numbers are on the wire and
// in operators' hands; a new error is added at the end, never in between.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace dbcom {

enum class ErrorCode : int {
    unnamed = 0,  // a refusal with no name of its own (unknown key, wrong channel, transport)
    syslog_not_enabled,
    dhcp_server_not_enabled,
    invalid_dhcp_start_ip,
    invalid_dhcp_end_ip,
    invalid_dhcp_gw,
    snmp_agent_not_enabled,
    ntp_client_not_enabled,
    guard_interval_error,
    dhcp_client_enabled,
    invalid_ip,
    invalid_gateway_ip,
    invalid_encryption_type,
    invalid_wep_key_length,
    invalid_wep_key_type,
    radius_auth_server_not_configured,
    pre_shared_key_is_not_configured,
    wep_pass_phrase_length_not_correct,
    invalid_authentication_type,
    invalid_url,
    subnet_mismatch,
    system_ip_belongs_to_dhcp_ip_pool,
    invalid_character,  // free text that is not printable UTF-8
};

// The names, indexed by the number.
inline constexpr std::array<std::string_view, 23> error_code_list = {
    "YOU_SHOULD_NOT_SEE_THIS_ERROR_CODE",
    "SYSLOG_NOT_ENABLED",
    "DHCP_SERVER_NOT_ENABLED",
    "INVALID_DHCP_START_IP",
    "INVALID_DHCP_END_IP",
    "INVALID_DHCP_GW",
    "SNMP_AGENT_NOT_ENABLED",
    "NTP_CLIENT_NOT_ENABLED",
    "GUARD_INTERVAL_ERROR",
    "DHCP_CLIENT_ENABLED",
    "INVALID_IP",
    "INVALID_GATEWAY_IP",
    "INVALID_ENCRYPTION_TYPE",
    "INVALID_WEP_KEY_LENGTH",
    "INVALID_WEP_KEY_TYPE",
    "RADIUS_AUTH_SERVER_NOT_CONFIGURED",
    "PRE_SHARED_KEY_IS_NOT_CONFIGURED",
    "WEP_PASS_PHRASE_LENGTH_NOT_CORRECT",
    "INVALID_AUTHENTICATION_TYPE",
    "INVALID_URL",
    "SUBNET_MISMATCH",
    "SYSTEM_IP_BELONGS_TO_DHCP_IP_POOL",
    "INVALID_CHARACTER",
};
static_assert(error_code_list.size() == std::size_t(ErrorCode::invalid_character) + 1,
              "one name for every number");

// The text a refusal carries: the number in decimal.
inline std::string error_text(ErrorCode code)
{
    return std::to_string(static_cast<int>(code));
}

// The number an error text starts with, its low 30 bits only; 0 for a text
// that does not start with a digit, such as a transport message.
int error_number(std::string_view err);
// Its name; a number past the table is "UNKNOWN_ERROR_CODE".
std::string_view error_name(std::string_view err);

}  // namespace dbcom

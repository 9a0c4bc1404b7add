// IPv4 addresses as the socket library converts them: 32-bit values in network byte order, from
// and to their dotted text.
#pragma once

#include "platform/Ipv4Address.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zav {

// INADDR_NONE: what a failed conversion gives, and what "255.255.255.255" converts to alike.
inline constexpr std::uint32_t addressNone = platform::noIpv4Address;

// inet_addr: the address of dotted text, octal and hex parts included; addressNone for text that
// is not wholly an address (inet_addr itself would take "10.0.0.1 junk" as 10.0.0.1).
std::uint32_t addressOf(std::string_view text);

// The same conversion, none when it fails (the all-ones result).
std::optional<std::uint32_t> convertedAddress(std::string_view text);

// inet_ntoa: the dotted text of an address.
std::string dottedAddress(std::uint32_t address);

} // namespace zav

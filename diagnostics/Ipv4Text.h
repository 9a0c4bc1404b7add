// IPv4 addresses between their text and their 32-bit value in network byte order, as the socket
// library converts them (inet_addr, inet_ntoa): parts written with a leading 0 are octal, with 0x
// hexadecimal, and fewer than four parts fill the last one out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The address, or none when the text does not convert. "255.255.255.255" converts to the same
// all-ones value as a failure and so gives none as well.
std::optional<std::uint32_t> addressFromText(std::string_view text);

// The dotted form of four decimal numbers.
std::string dottedAddress(std::uint32_t address);

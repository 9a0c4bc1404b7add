// IPv4 addresses as sockets take them: 32-bit values in network byte order, whatever the byte order
// of the processor, and the system's conversions from and to their dotted text.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The address a.b.c.d.
constexpr std::uint32_t ipv4Address(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) noexcept
{
    return std::bit_cast<std::uint32_t>(std::array<std::uint8_t, 4>{a, b, c, d});
}

// INADDR_ANY: every address of this PC.
inline constexpr std::uint32_t anyIpv4Address = ipv4Address(0, 0, 0, 0);
// INADDR_LOOPBACK: 127.0.0.1.
inline constexpr std::uint32_t loopbackIpv4Address = ipv4Address(127, 0, 0, 1);
// INADDR_NONE: what a failed conversion gives, and what "255.255.255.255" converts to alike.
inline constexpr std::uint32_t noIpv4Address = ipv4Address(255, 255, 255, 255);

// inet_addr: the address of dotted text, in one to four parts, each decimal, octal (0 first) or hex
// (0x first); noIpv4Address when it is none. Like inet_addr it reads up to the first white space
// or zero byte and takes whatever follows: callers that want the whole text check for those first.
std::uint32_t parseIpv4Address(std::string_view text);

// inet_ntoa: the dotted text of an address, four decimal parts.
std::string formatIpv4Address(std::uint32_t address);

} // namespace platform

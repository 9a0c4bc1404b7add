// Starting and ending one use of the socket library (WSAStartup, WSACleanup). Versions are words
// as Winsock has them: low byte major, high byte minor (2.2 is 0x0202).
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

constexpr std::uint16_t socketVersion(std::uint8_t major, std::uint8_t minor)
{
    return static_cast<std::uint16_t>(major | (minor << 8));
}
constexpr std::uint8_t socketVersionMajor(std::uint16_t version)
{
    return static_cast<std::uint8_t>(version & 0xff);
}
constexpr std::uint8_t socketVersionMinor(std::uint16_t version)
{
    return static_cast<std::uint8_t>(version >> 8);
}

// The version the program works with, exactly: 2.2. Another one granted is a fault of the PC.
inline constexpr std::uint16_t requiredSocketVersion = socketVersion(2, 2);

class SocketLibrary {
public:
    virtual ~SocketLibrary() = default;
    // The version granted, or none when the library cannot be started. Every successful start
    // is matched by one cleanup.
    virtual std::optional<std::uint16_t> startup(std::uint16_t requestedVersion) = 0;
    virtual void cleanup() = 0;
};

} // namespace platform

#include "platform/posix/PosixSocketLibrary.h"

namespace platform {

std::optional<std::uint16_t> PosixSocketLibrary::startup(std::uint16_t requestedVersion)
{
    constexpr std::uint16_t highest = socketVersion(2, 2);
    const std::uint8_t major = socketVersionMajor(requestedVersion);
    const std::uint8_t minor = socketVersionMinor(requestedVersion);
    if (major == 0)
        return std::nullopt;
    if (major > 2 || (major == 2 && minor >= 2))
        return highest;
    return requestedVersion;
}

} // namespace platform

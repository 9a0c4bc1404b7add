#include "platform/win32/Win32SocketLibrary.h"

#include <winsock2.h>

namespace platform {

std::optional<std::uint16_t> Win32SocketLibrary::startup(std::uint16_t requestedVersion)
{
    WSADATA data{};
    if (::WSAStartup(requestedVersion, &data) != 0)
        return std::nullopt;
    return data.wVersion;
}

void Win32SocketLibrary::cleanup()
{
    ::WSACleanup();
}

} // namespace platform

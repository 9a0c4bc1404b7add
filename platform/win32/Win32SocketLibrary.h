// Winsock: WSAStartup asking for the version the caller names, and WSACleanup.
#pragma once

#include "platform/SocketLibrary.h"

namespace platform {

class Win32SocketLibrary final : public SocketLibrary {
public:
    // The version in WSADATA.wVersion, which the caller checks; none when WSAStartup fails (it
    // then needs no cleanup).
    std::optional<std::uint16_t> startup(std::uint16_t requestedVersion) override;
    void cleanup() override;
};

} // namespace platform

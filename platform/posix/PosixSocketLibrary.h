// BSD sockets need no start-up; this grants what Winsock 2.2 would.
#pragma once

#include "platform/SocketLibrary.h"

namespace platform {

class PosixSocketLibrary final : public SocketLibrary {
public:
    // The version requested, or 2.2 when more is asked for; none below 1.0.
    std::optional<std::uint16_t> startup(std::uint16_t requestedVersion) override;
    void cleanup() override {}
};

} // namespace platform

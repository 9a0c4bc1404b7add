// The hub test's probe: a UDP socket that tries to take the hub port. If it can, no hub holds it.
#pragma once

#include "platform/UdpSocket.h"

#include <cstdint>

namespace diagnostics {

class HubPortProbe {
public:
    // Creates the socket. One that cannot be created simply fails to bind.
    HubPortProbe();

    // Binds to `address` (network byte order) and `port`, with no socket option set. Above all not
    // SO_REUSEADDR or SO_REUSEPORT: with either, the probe could share the port with a hub that set
    // them too, find the port free, and take the hub's traffic while it holds it. True when bound.
    // The socket is released, bound or not, when the probe goes.
    bool bind(std::uint32_t address, std::uint16_t port);

private:
    platform::UdpSocket socket_;
};

} // namespace diagnostics

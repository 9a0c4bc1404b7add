// The hub test's probe: a UDP socket that tries to take the hub port. If it can, no hub holds it.
#pragma once

#include <cstdint>

class HubPortProbe {
public:
    // Creates the socket. One that cannot be created simply fails to bind.
    HubPortProbe();
    ~HubPortProbe(); // releases the socket, bound or not
    HubPortProbe(const HubPortProbe&) = delete;
    HubPortProbe& operator=(const HubPortProbe&) = delete;

    // Binds to `address` (network byte order) and `port`, with no socket option set. Above all not
    // SO_REUSEADDR or SO_REUSEPORT: with either, the probe could share the port with a hub that set
    // them too, find the port free, and take the hub's traffic while it holds it. True when bound.
    bool bind(std::uint32_t address, std::uint16_t port);

private:
    int fd_ = -1;
};

// This PC's own IPv4 addresses, as a host name lookup gives them on Windows.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

class HostAddresses {
public:
    virtual ~HostAddresses() = default;
    // The addresses in network byte order, in the system's order. Empty when the lookup failed
    // or found none: the caller treats both alike, as a failed lookup.
    virtual std::vector<std::uint32_t> lookup() const = 0;
};

} // namespace platform

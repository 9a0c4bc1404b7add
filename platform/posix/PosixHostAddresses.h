// This PC's IPv4 addresses from the interface list: interfaces that are up, loopback excluded, in
// the system's order. (A host name lookup, as on Windows, gives 127.0.1.1 here, or asks DNS.)
#pragma once

#include "platform/HostAddresses.h"

namespace platform {

class PosixHostAddresses final : public HostAddresses {
public:
    std::vector<std::uint32_t> lookup() const override;
};

} // namespace platform

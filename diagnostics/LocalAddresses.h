// This PC's own IPv4 addresses, as the diagnostic tests list them and compare settings with them.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {
class HostAddresses;
}

namespace diagnostics {

// Empties `localAddresses` and fills it with this PC's addresses (network byte order, in the
// system's order). When the lookup gives none, the list holds the loopback address 127.0.0.1 alone
// and the result is false; the list is never empty afterwards.
bool findLocalAddresses(const platform::HostAddresses& hostAddresses, std::vector<std::uint32_t>& localAddresses);

} // namespace diagnostics

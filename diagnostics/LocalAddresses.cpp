#include "diagnostics/LocalAddresses.h"

#include "platform/HostAddresses.h"
#include "platform/Ipv4Address.h"

namespace diagnostics {

bool findLocalAddresses(const platform::HostAddresses& hostAddresses, std::vector<std::uint32_t>& localAddresses)
{
    localAddresses = hostAddresses.lookup();
    if (!localAddresses.empty())
        return true;
    localAddresses.push_back(platform::loopbackIpv4Address);
    return false;
}

} // namespace diagnostics

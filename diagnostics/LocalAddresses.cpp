#include "diagnostics/LocalAddresses.h"

#include "platform/HostAddresses.h"

#include <arpa/inet.h>
#include <netinet/in.h>

bool findLocalAddresses(const platform::HostAddresses& hostAddresses, std::vector<std::uint32_t>& localAddresses)
{
    localAddresses = hostAddresses.lookup();
    if (!localAddresses.empty())
        return true;
    localAddresses.push_back(htonl(INADDR_LOOPBACK));
    return false;
}

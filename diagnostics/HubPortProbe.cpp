#include "diagnostics/HubPortProbe.h"

namespace diagnostics {

HubPortProbe::HubPortProbe()
{
    // Not inherited, so that the port lister started while the probe exists does not hold the port.
    socket_.create();
}

bool HubPortProbe::bind(std::uint32_t address, std::uint16_t port)
{
    return socket_.valid() && !socket_.bind(address, port);
}

} // namespace diagnostics

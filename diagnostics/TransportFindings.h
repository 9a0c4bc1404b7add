// The transport the network tests talk through, and what a test reports when it cannot have one.
#pragma once

#include "zav/zavUDP.h"

namespace report {
class zavTest;
}

namespace platform {
struct Services;
}

namespace diagnostics {

// Adds the findings for a transport that could not be made or whose re-open gave up. Without
// socket library 2.2 it adds nothing: the network settings test names that fault. A transport that
// gave up opening is named with the address it could not use, or the reason the system gave.
void reportTransportFailure(report::zavTest& test, const zav::UDPFailure& failure);

// Makes a transport through the hub and broadcasts our heartbeat on it, which tells the hub the
// port to pass messages on to (whether the send worked shows in what comes back). None, with the
// findings added to `test`, when no transport can be had.
zav::UDPHandle openAnnouncedTransport(report::zavTest& test, const platform::Services& services);

} // namespace diagnostics

// What a test reports when it cannot have a transport to the Zav network.
#pragma once

#include "zav/zavUDP.h"

class zavTest;

// Adds the findings for a transport that could not be made or whose re-open gave up. Without
// socket library 2.2 it adds nothing: the network settings test names that fault. A transport that
// gave up opening is named with the address it could not use, or the reason the system gave.
void reportTransportFailure(zavTest& test, const zav::UDPFailure& failure);

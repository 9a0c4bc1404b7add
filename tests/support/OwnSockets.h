// The tests' hold on a socket that the code under test opened in this process: to shrink its
// receive buffer, or to make it fail as a broken socket does, without a seam in the product.
#pragma once

#include <cstdint>

namespace testing_support {

// The descriptor of this process's UDP socket bound to `port` (any address); -1 when there is
// none. It opens a descriptor of its own for the look-up, so call it while one is to be had.
int ownUdpSocket(std::uint16_t port);

// Shuts the socket on `port` down for reading: it takes no datagram any more and polls readable
// for ever, as a socket that failed. False when there is no such socket.
bool failOwnUdpSocket(std::uint16_t port);

} // namespace testing_support

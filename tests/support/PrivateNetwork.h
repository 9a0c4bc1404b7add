// Every test that opens a socket first moves its process into a network namespace of its own,
// cut off from this machine's real network: only loopback is up, and the default broadcast
// address 255.255.255.255 is routed to it, so a broadcast reaches a socket bound to 0.0.0.0 on
// this "PC" and goes nowhere else.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

// Enters a fresh private network namespace. Empty on success, otherwise why it could not (the
// test then skips: it never falls back to the real network). Call it before starting threads.
std::string enterPrivateNetwork();

// Gives the private network namespace entered above a network card, "eth0", that is up and holds
// `addresses` ("192.168.0.10/24", ...) in this order, as this PC's addresses. Its other end is left
// down, so nothing can come in or go out through it. Empty on success, otherwise why not.
std::string addNetworkCard(const std::vector<std::string>& addresses);

// Enters a private mount namespace (mounts made afterwards are seen by this process and its
// children only). Empty on success, otherwise why not. Call it before starting threads.
std::string enterPrivateMounts();

} // namespace testing_support

// In a test body or SetUp: skips the test unless it now runs in a private network namespace.
#define SONDRIK_REQUIRE_PRIVATE_NETWORK()                                                                              \
    do {                                                                                                               \
        if (const std::string why_ = ::testing_support::enterPrivateNetwork(); !why_.empty())                          \
            GTEST_SKIP() << "no private network namespace: " << why_;                                                  \
    } while (false)

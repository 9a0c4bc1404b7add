// The harness itself: a test's private namespace has loopback and the broadcast route, and nothing else.
#include "PrivateNetwork.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

TEST(PrivateNetwork, HasOnlyLoopbackAndCarriesTheDefaultBroadcastToIt)
{
    SONDRIK_REQUIRE_PRIVATE_NETWORK();

    ifaddrs* list = nullptr;
    ASSERT_EQ(::getifaddrs(&list), 0);
    int interfaces = 0;
    for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next)
        if (entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_INET) {
            ++interfaces;
            EXPECT_STREQ(entry->ifa_name, "lo");
        }
    ::freeifaddrs(list);
    EXPECT_EQ(interfaces, 1);

    const int receiver = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(3865);
    ASSERT_EQ(::bind(receiver, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);

    const int sender = ::socket(AF_INET, SOCK_DGRAM, 0);
    const int on = 1;
    ::setsockopt(sender, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in broadcast = any;
    broadcast.sin_addr.s_addr = INADDR_BROADCAST;
    ASSERT_EQ(::sendto(sender, "ping", 4, 0, reinterpret_cast<sockaddr*>(&broadcast), sizeof broadcast), 4);

    char buffer[8] = {};
    timeval wait{2, 0};
    ::setsockopt(receiver, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    EXPECT_EQ(::recv(receiver, buffer, sizeof buffer, 0), 4);
    ::close(sender);
    ::close(receiver);
}

TEST(PrivateNetwork, EachTestGetsAFreshNamespace)
{
    SONDRIK_REQUIRE_PRIVATE_NETWORK();
    const int first = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(3865);
    ASSERT_EQ(::bind(first, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);

    SONDRIK_REQUIRE_PRIVATE_NETWORK(); // a second namespace: the port is free again there
    const int second = ::socket(AF_INET, SOCK_DGRAM, 0);
    EXPECT_EQ(::bind(second, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
    ::close(first);
    ::close(second);
}

} // namespace

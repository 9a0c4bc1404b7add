// The simulated LAN itself: each PC has its own address and nothing else, broadcasts reach every
// PC with the sender's address, a unicast reaches one PC, and nothing routes out.
#include "platform/posix/Descriptor.h"

#include "PrivateNetwork.h"
#include "SimulatedLan.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <optional>
#include <ostream>
#include <poll.h>
#include <set>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace {

using testing_support::SimulatedLan;

constexpr int kPcs = 3;

// A UDP socket of the test's own, closed when the test ends.
class Socket {
public:
    Socket() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
    int fd() const { return fd_.get(); }

private:
    platform::Descriptor fd_;
};

sockaddr_in endpoint(const std::string& address, std::uint16_t port)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, address.c_str(), &to.sin_addr);
    return to;
}

int sendText(const Socket& socket, const std::string& text, const std::string& address, std::uint16_t port)
{
    const int on = 1;
    ::setsockopt(socket.fd(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    const sockaddr_in to = endpoint(address, port);
    return ::sendto(socket.fd(), text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0
               ? errno
               : 0;
}

// The next datagram's text and sender address, or none within 5 s.
std::optional<std::pair<std::string, std::string>> receive(const Socket& socket)
{
    pollfd ready{socket.fd(), POLLIN, 0};
    if (::poll(&ready, 1, 5000) != 1)
        return std::nullopt;
    char buffer[256];
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t n = ::recvfrom(socket.fd(), buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
    if (n < 0)
        return std::nullopt;
    char dotted[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &from.sin_addr, dotted, sizeof dotted);
    return std::pair{std::string(buffer, static_cast<std::size_t>(n)), std::string(dotted)};
}

class SimulatedLanTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SONDRIK_REQUIRE_PRIVATE_NETWORK();
        lan = std::make_unique<SimulatedLan>(kPcs);
        SONDRIK_REQUIRE_SIMULATED_LAN(*lan);
    }

    std::unique_ptr<SimulatedLan> lan;
};

TEST_F(SimulatedLanTest, EachPcHasLoopbackAndItsOwnAddress)
{
    for (int pc = 1; pc <= kPcs; ++pc) {
        std::set<std::pair<std::string, std::string>> found;
        lan->onPc(pc, [&] {
            ifaddrs* list = nullptr;
            ASSERT_EQ(::getifaddrs(&list), 0);
            for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
                if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET)
                    continue;
                char dotted[INET_ADDRSTRLEN] = {};
                ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr, dotted, sizeof dotted);
                found.emplace(entry->ifa_name, dotted);
            }
            ::freeifaddrs(list);
        });
        const std::set<std::pair<std::string, std::string>> expected{{"lo", "127.0.0.1"},
                                                                     {"eth0", SimulatedLan::address(pc)}};
        EXPECT_EQ(found, expected) << "PC " << pc;
    }
}

struct Delivery {
    const char* name;
    int sender;
    const char* destination;
    std::set<int> receivers;
};

void PrintTo(const Delivery& delivery, std::ostream* out)
{
    *out << delivery.name;
}

class SimulatedLanDelivery : public SimulatedLanTest, public ::testing::WithParamInterface<Delivery> {};

// Every PC listens on 0.0.0.0:3865, as a hub does. A PC that should not get the datagram gets the
// broadcast sent after it first: it would have been queued ahead of it.
TEST_P(SimulatedLanDelivery, ReachesThePcsItShouldWithTheSendersAddress)
{
    const Delivery& delivery = GetParam();
    std::vector<std::unique_ptr<Socket>> hubs;
    for (int pc = 1; pc <= kPcs; ++pc) {
        lan->onPc(pc, [&] {
            hubs.push_back(std::make_unique<Socket>());
            const sockaddr_in any = endpoint("0.0.0.0", 3865);
            ASSERT_EQ(::bind(hubs.back()->fd(), reinterpret_cast<const sockaddr*>(&any), sizeof any), 0);
        });
    }
    ASSERT_EQ(hubs.size(), static_cast<std::size_t>(kPcs));

    std::unique_ptr<Socket> sender;
    lan->onPc(delivery.sender, [&] { sender = std::make_unique<Socket>(); });
    ASSERT_EQ(sendText(*sender, "datagram", delivery.destination, 3865), 0);
    ASSERT_EQ(sendText(*sender, "marker", "255.255.255.255", 3865), 0);

    for (int pc = 1; pc <= kPcs; ++pc) {
        const auto first = receive(*hubs[static_cast<std::size_t>(pc - 1)]);
        ASSERT_TRUE(first.has_value()) << "PC " << pc << " heard nothing";
        const bool expected = delivery.receivers.contains(pc);
        EXPECT_EQ(first->first, expected ? "datagram" : "marker") << "PC " << pc;
        EXPECT_EQ(first->second, SimulatedLan::address(delivery.sender)) << "PC " << pc;
    }
}

INSTANTIATE_TEST_SUITE_P(Datagrams, SimulatedLanDelivery,
                         ::testing::Values(Delivery{"BroadcastFromPc1", 1, "255.255.255.255", {1, 2, 3}},
                                           Delivery{"BroadcastFromPc3", 3, "255.255.255.255", {1, 2, 3}},
                                           Delivery{"SubnetBroadcastFromPc2", 2, "10.77.0.255", {1, 2, 3}},
                                           Delivery{"UnicastFromPc2ToPc3", 2, "10.77.0.3", {3}},
                                           Delivery{"UnicastFromPc1ToItself", 1, "10.77.0.1", {1}}),
                         [](const ::testing::TestParamInfo<Delivery>& param) { return std::string(param.param.name); });

TEST_F(SimulatedLanTest, NothingRoutesOutOfAPc)
{
    for (int pc = 1; pc <= kPcs; ++pc) {
        std::unique_ptr<Socket> socket;
        lan->onPc(pc, [&] { socket = std::make_unique<Socket>(); });
        // TEST-NET-1: an address outside the LAN that no network uses.
        EXPECT_EQ(sendText(*socket, "out", "192.0.2.1", 3865), ENETUNREACH) << "PC " << pc;
    }
}

} // namespace

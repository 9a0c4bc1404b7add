// The UDP transport and the hub probe of the Windows build on Winsock under Wine, in the test's
// private network namespace (wine-run.sh): the peers are Winsock sockets of the test itself, bound
// where a hub and applications would be. The settings key is absent, so the defaults apply: the
// broadcast address 255.255.255.255, which the namespace routes to loopback.
#include "diagnostics/HubPortProbe.h"
#include "platform/CancelSignal.h"
#include "platform/win32/Win32Services.h"
#include "zav/zavMsg.h"
#include "zav/zavUDP.h"

#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

using diagnostics::HubPortProbe;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The tests' heartbeat, typed out: the text form and its zero byte.
std::string heartbeatBytes(int port)
{
    return "zav-stat\n{\nhop=1\nsource=zib-sondrik.one\ntarget=*\n}\nhbeat.app\n{\ninterval=5\nport=" +
           std::to_string(port) + "\nremote-ip=127.0.0.1\nversion=1.0.0\n}\n" + std::string(1, '\0');
}

// A Winsock socket of the test's own, bound to 0.0.0.0:port (no options), closed when it goes.
class Peer {
public:
    explicit Peer(std::uint16_t port = 0)
    {
        socket_ = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(port);
        bound_ = ::bind(socket_, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
        const DWORD timeout = 5000;
        ::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
    }
    ~Peer() { ::closesocket(socket_); }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    bool bound() const { return bound_; }

    // The next datagram, up to 5 s.
    std::optional<std::string> receive()
    {
        static char bytes[65536];
        const int got = ::recv(socket_, bytes, sizeof bytes, 0);
        if (got < 0)
            return std::nullopt;
        return std::string(bytes, static_cast<std::size_t>(got));
    }

    void sendTo(std::uint16_t port, const std::string& bytes)
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::sendto(socket_, bytes.data(), static_cast<int>(bytes.size()), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }

private:
    SOCKET socket_ = INVALID_SOCKET;
    bool bound_ = false;
};

class Transport : public ::testing::Test {
protected:
    void SetUp() override
    {
        WSADATA data{};
        ASSERT_EQ(::WSAStartup(MAKEWORD(2, 2), &data), 0);
    }
    void TearDown() override { ::WSACleanup(); }

    zav::UDPHandle open()
    {
        zav::CreateUDPResult made = zav::createUDP(true, system.services());
        EXPECT_TRUE(made.transport) << static_cast<int>(made.failure.step) << " " << made.failure.systemError.message();
        return std::move(made.transport);
    }

    platform::Win32Services system;
};

// Byte for byte what goes to the hub port, from the first free port from 50000 upward.
TEST_F(Transport, TheHeartbeatGoesToTheHubPortInItsExactBytes)
{
    Peer hub(3865);
    ASSERT_TRUE(hub.bound());
    const zav::UDPHandle transport = open();
    ASSERT_TRUE(transport);
    EXPECT_EQ(transport->getLocalPort(), 50000);
    transport->sendHeartbeat("zib-sondrik.one", 5, "1.0.0", false, false);
    EXPECT_EQ(hub.receive(), heartbeatBytes(50000));
}

TEST_F(Transport, TheReceivePortIsTheFirstFreeOneFrom50000)
{
    Peer hub(3865);
    Peer first(50000);
    Peer second(50001);
    ASSERT_TRUE(first.bound() && second.bound());
    const zav::UDPHandle transport = open();
    ASSERT_TRUE(transport);
    EXPECT_EQ(transport->getLocalPort(), 50002);
    transport->sendHeartbeat("zib-sondrik.one", 5, "1.0.0", false, false);
    EXPECT_EQ(hub.receive(), heartbeatBytes(50002));
}

// A datagram over 2047 bytes fails with WSAEMSGSIZE: it is passed over, never parsed, and the
// datagrams after it are read as ever, on the same port.
TEST_F(Transport, AnOverLongDatagramIsPassedOver)
{
    const zav::UDPHandle transport = open();
    ASSERT_TRUE(transport);
    const std::uint16_t port = transport->getLocalPort();
    const std::string head = "zav-stat\n{\nhop=1\nsource=zib-other.two\ntarget=*\n}\nhbeat.app\n{\npad=";
    const std::string tail = "\n}\n";
    const auto message = [&](std::size_t length) {
        return head + std::string(length - head.size() - tail.size(), 'x') + tail;
    };

    Peer application;
    application.sendTo(port, message(2048));
    application.sendTo(port, message(2047));
    EXPECT_FALSE(transport->receive(-1, 5000));
    EXPECT_EQ(transport->lastReceiveStatus(), zav::ReceiveStatus::TooLong);
    const zav::Ref<zav::zavMsg> next = transport->receive(-1, 5000);
    ASSERT_TRUE(next) << static_cast<int>(transport->lastReceiveStatus());
    EXPECT_EQ(next->getSource(), "zib-other.two");
    EXPECT_EQ(transport->getLocalPort(), port) << "not re-opened";
}

TEST_F(Transport, WithNothingToReceiveTheWaitLastsItsTime)
{
    const zav::UDPHandle transport = open();
    ASSERT_TRUE(transport);
    const auto started = Clock::now();
    EXPECT_FALSE(transport->receive(-1, 1500));
    const auto took = Clock::now() - started;
    EXPECT_EQ(transport->lastReceiveStatus(), zav::ReceiveStatus::TimedOut);
    EXPECT_GE(took, 1500ms);
    EXPECT_LT(took, 5s);
}

// Ctrl+C raises the cancel signal's event from another thread: the wait ends at once.
TEST_F(Transport, TheCancelSignalEndsAWaitAtOnce)
{
    const zav::UDPHandle transport = open();
    ASSERT_TRUE(transport);
    platform::CancelSignal& cancel = system.services().cancel;
    std::thread raiser([&] {
        std::this_thread::sleep_for(300ms);
        cancel.raise();
    });
    const auto started = Clock::now();
    EXPECT_FALSE(transport->receive(cancel.waitHandle().wakeEvent(), 30000));
    const auto took = Clock::now() - started;
    raiser.join();
    EXPECT_EQ(transport->lastReceiveStatus(), zav::ReceiveStatus::Woken);
    EXPECT_LT(took, 5s);
}

// A datagram that waits wins over a raised signal, as the lowest index wins in the wait.
TEST_F(Transport, ADatagramThatWaitsIsReadBeforeTheSignal)
{
    const zav::UDPHandle transport = open();
    ASSERT_TRUE(transport);
    Peer application;
    application.sendTo(transport->getLocalPort(),
                       "zav-stat\n{\nhop=1\nsource=zib-other.two\ntarget=*\n}\nhbeat.app\n{\n}\n");
    std::this_thread::sleep_for(200ms);
    platform::CancelSignal& cancel = system.services().cancel;
    cancel.raise();
    EXPECT_TRUE(transport->receive(cancel.waitHandle().wakeEvent(), 5000));
    EXPECT_FALSE(transport->receive(cancel.waitHandle().wakeEvent(), 5000));
    EXPECT_EQ(transport->lastReceiveStatus(), zav::ReceiveStatus::Woken);
}

// The hub probe binds without SO_REUSEADDR: a port that a hub holds is found held, a free one free.
TEST_F(Transport, TheHubProbeFindsAHeldPortHeld)
{
    {
        HubPortProbe probe;
        EXPECT_TRUE(probe.bind(0, 3865)) << "nobody holds it";
    }
    Peer hub(3865);
    ASSERT_TRUE(hub.bound());
    HubPortProbe probe;
    EXPECT_FALSE(probe.bind(0, 3865));
}

} // namespace

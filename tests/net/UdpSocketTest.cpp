// The platform's UDP socket on real sockets, in a private network namespace: what the transport and
// the hub probe rely on, in the platform's own terms (no system header here), so that every
// system's socket is held to the same behaviour.
#include "platform/UdpSocket.h"
#include "platform/CancelSignal.h"
#include "platform/Ipv4Address.h"

#include "PrivateNetwork.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using platform::UdpSocket;

constexpr std::uint32_t kLoopback = platform::ipv4Address(127, 0, 0, 1);
constexpr std::uint16_t kPort = 3865;
constexpr std::size_t kRoom = 2047;

UdpSocket boundSocket(std::uint16_t port)
{
    UdpSocket socket;
    EXPECT_FALSE(socket.create());
    EXPECT_FALSE(socket.bind(kLoopback, port));
    return socket;
}

TEST(UdpSocket, TakesNoPortThatAnotherSocketHoldsUntilItGoes)
{
    SONDRIK_REQUIRE_PRIVATE_NETWORK();
    UdpSocket holder = boundSocket(kPort);
    UdpSocket probe;
    ASSERT_FALSE(probe.create());
    const platform::SystemError refused = probe.bind(kLoopback, kPort);
    EXPECT_TRUE(refused.addressInUse()) << refused.message();

    // Moving hands the socket on: the port stays held until its last holder lets it go.
    UdpSocket moved = std::move(holder);
    EXPECT_FALSE(holder.valid());
    EXPECT_TRUE(probe.bind(kLoopback, kPort).addressInUse());
    moved.reset();
    EXPECT_FALSE(probe.bind(kLoopback, kPort)) << "a socket that was reset holds no port";
}

TEST(UdpSocket, ReadsWhatWaitsInOneBatchAndMarksADatagramTooLongForIt)
{
    SONDRIK_REQUIRE_PRIVATE_NETWORK();
    UdpSocket receiver = boundSocket(kPort);
    ASSERT_FALSE(receiver.makeNonBlocking());
    platform::DatagramBatch batch(kRoom);
    const platform::SystemError none = receiver.receive(batch);
    EXPECT_TRUE(none.wouldBlock()) << none.message();
    EXPECT_TRUE(batch.empty());

    UdpSocket sender;
    ASSERT_FALSE(sender.create());
    const std::vector<std::string> sent = {"first", std::string(kRoom, 'x'), std::string(kRoom + 1, 'y'), "last"};
    for (const std::string& datagram : sent)
        ASSERT_FALSE(sender.sendTo(datagram, kLoopback, kPort));

    struct Read {
        std::string bytes;
        bool tooLong;
    };
    std::vector<Read> read;
    platform::SystemError failure;
    while (read.size() < sent.size() &&
           receiver.waitReadable(platform::WaitHandle(), 5000, failure) == UdpSocket::Ready::Socket) {
        ASSERT_FALSE(receiver.receive(batch));
        while (!batch.empty()) {
            const platform::ReceivedDatagram datagram = batch.take();
            EXPECT_EQ(datagram.sender, kLoopback);
            datagram.bytes[datagram.length] = '\0'; // there is room for it after the longest datagram
            read.push_back({std::string(datagram.bytes, datagram.length), datagram.tooLong});
        }
    }
    ASSERT_EQ(read.size(), sent.size()) << failure.message();
    EXPECT_EQ(read[0].bytes, "first");
    EXPECT_FALSE(read[0].tooLong);
    EXPECT_EQ(read[1].bytes, sent[1]) << "a datagram that fills the room exactly is whole";
    EXPECT_FALSE(read[1].tooLong);
    EXPECT_TRUE(read[2].tooLong) << "one byte more is too long";
    EXPECT_EQ(read[3].bytes, "last") << "what waits behind a datagram that was too long is untouched";
    EXPECT_FALSE(read[3].tooLong);
}

TEST(UdpSocket, AWaitEndsForADatagramForTheWakeHandleOrAtItsTime)
{
    SONDRIK_REQUIRE_PRIVATE_NETWORK();
    UdpSocket receiver = boundSocket(kPort);
    platform::CancelSignal cancel;
    platform::SystemError failure;
    EXPECT_EQ(receiver.waitReadable(cancel.waitHandle(), 0, failure), UdpSocket::Ready::TimedOut);
    cancel.raise();
    EXPECT_EQ(receiver.waitReadable(cancel.waitHandle(), 5000, failure), UdpSocket::Ready::Wake);

    UdpSocket sender;
    ASSERT_FALSE(sender.create());
    ASSERT_FALSE(sender.sendTo(std::string_view("here"), kLoopback, kPort));
    EXPECT_EQ(receiver.waitReadable(cancel.waitHandle(), 5000, failure), UdpSocket::Ready::Socket)
        << "a datagram that is there wins over the wake handle";
    EXPECT_EQ(receiver.waitReadable(platform::WaitHandle(), 5000, failure), UdpSocket::Ready::Socket);
}

} // namespace

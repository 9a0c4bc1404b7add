// The UDP transport on real sockets, each test in a private network namespace of its own: what goes
// out as the fake hub receives it, what comes in and why a call gives none, the receive port
// search, and the bounds on waiting and re-opening. The registry store and this PC's address list
// are the test's; events are recorded.
#include "zav/EventLog.h"
#include "zav/MessageText.h"
#include "zav/zavUDP.h"

#include "CaseName.h"
#include "ChildProcess.h"
#include "OwnSockets.h"
#include "PlatformDoubles.h"
#include "PrivateNetwork.h"
#include "Program.h"
#include "TempDir.h"
#include "ZavStore.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <ostream>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using testing_support::ChildProgram;
using testing_support::expectPassesInChild;
using testing_support::ipv4;
using testing_support::LoggedEvent;
using testing_support::ProgressEvent;
using testing_support::TempDir;
using testing_support::TestServices;
using testing_support::waitEnded;
using testing_support::waitStarted;
using testing_support::writeZavStore;
using zav::ReceiveStatus;
using zav::UDPFailureStep;
using Clock = std::chrono::steady_clock;

const std::filesystem::path kFakeHub = SONDRIK_FAKE_HUB;
const std::filesystem::path kHolder = SONDRIK_SOCKET_HOLDER;

// What our heartbeats are made of.
constexpr std::string_view kSource = "zib-sondrik.one";
constexpr std::string_view kVersion = "1.0.0";
constexpr int kInterval = 5;

// The heartbeat text, without its zero byte.
std::string heartbeatText(std::string_view schema, int port, std::string_view remoteIp)
{
    return "zav-stat\n{\nhop=1\nsource=zib-sondrik.one\ntarget=*\n}\n" + std::string(schema) +
           "\n{\ninterval=5\nport=" + std::to_string(port) + "\nremote-ip=" + std::string(remoteIp) +
           "\nversion=1.0.0\n}\n";
}

// A message another application could send, from zib-other.two.
const std::string kOtherText = "zav-stat\n{\nhop=1\nsource=zib-other.two\ntarget=*\n}\nhbeat.app\n{\ninterval=5\n}\n";

using testing_support::nameOf;

std::string_view statusName(ReceiveStatus status)
{
    switch (status) {
    case ReceiveStatus::Received:
        return "Received";
    case ReceiveStatus::TimedOut:
        return "TimedOut";
    case ReceiveStatus::Filtered:
        return "Filtered";
    case ReceiveStatus::NotAMessage:
        return "NotAMessage";
    case ReceiveStatus::TooLong:
        return "TooLong";
    case ReceiveStatus::ReadFailed:
        return "ReadFailed";
    case ReceiveStatus::WaitFailed:
        return "WaitFailed";
    case ReceiveStatus::Woken:
        return "Woken";
    case ReceiveStatus::NotOpen:
        return "NotOpen";
    }
    return "?";
}

// One datagram as the fake hub recorded it.
struct HubDatagram {
    std::string sender; // address only: the sender's port is the system's choice
    std::string bytes;
};

std::string unhex(std::string_view hex)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return bytes;
}

// Sends `bytes` as one datagram from `from` (any port) to `to`:`port`.
void sendDatagram(std::string_view bytes, std::uint16_t port, const char* from = "127.0.0.1",
                  const char* toAddress = "127.0.0.1")
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = ipv4(from);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local), 0) << from;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = ipv4(toAddress);
    EXPECT_EQ(::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to),
              static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

// The texts of the recorded events of one type.
std::vector<std::string> eventTexts(const TestServices& services, std::uint16_t type)
{
    std::vector<std::string> texts;
    for (const LoggedEvent& event : services.systemLog.events()) {
        EXPECT_EQ(event.source, "sondrik");
        EXPECT_EQ(event.eventId, 1000u);
        EXPECT_EQ(event.texts.size(), 1u);
        if (event.type == type && !event.texts.empty())
            texts.push_back(event.texts.front());
    }
    return texts;
}

std::vector<std::string> errors(const TestServices& services)
{
    return eventTexts(services, platform::kEventError);
}

// The event that tells of a receive buffer smaller than asked for comes only where the system caps
// it below that (without privilege); ReceiveBufferSize tests it.
bool isReceiveBufferEvent(const std::string& text)
{
    return text.starts_with("Receive buffer of ");
}

std::vector<std::string> informations(const TestServices& services)
{
    std::vector<std::string> texts = eventTexts(services, platform::kEventInformation);
    std::erase_if(texts, isReceiveBufferEvent);
    return texts;
}

// Runs the ip program (iproute2) in the test's namespace; its exit status.
int ip(const std::vector<std::string>& args)
{
    for (const char* program : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip"})
        if (::access(program, X_OK) == 0)
            return testing_support::runProgram(program, args).exitStatus;
    ADD_FAILURE() << "the ip program (iproute2) is missing";
    return -1;
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

class TransportInPrivateNetwork : public ::testing::Test {
protected:
    void SetUp() override
    {
        SONDRIK_REQUIRE_PRIVATE_NETWORK();
        writeZavStore(store, {});
    }

    // The store's SOFTWARE\Zav values, as .reg lines.
    void settings(const std::vector<std::string>& valueLines) { writeZavStore(store, valueLines); }

    // A transport made as the tests make theirs; fails the test when there is none.
    zav::UDPHandle create(bool viaHub = true)
    {
        zav::CreateUDPResult result = zav::createUDP(viaHub, services.services());
        EXPECT_TRUE(result.transport) << "createUDP gave none, at step " << static_cast<int>(result.failure.step)
                                      << ", error " << result.failure.systemError;
        return std::move(result.transport);
    }

    // Starts a program of the test's and waits until it says it is ready.
    std::unique_ptr<ChildProgram> start(const std::filesystem::path& program, const std::vector<std::string>& args)
    {
        auto child = std::make_unique<ChildProgram>(program, args);
        EXPECT_EQ(child->readLine(10s), std::optional<std::string>("ready")) << program << " did not start";
        return child;
    }

    std::unique_ptr<ChildProgram> startHub(const std::vector<std::string>& args = {}) { return start(kFakeHub, args); }
    std::unique_ptr<ChildProgram> hold(const std::vector<std::string>& sockets) { return start(kHolder, sockets); }

    // The next datagram the hub records; none after 5 s.
    static std::optional<HubDatagram> nextAtHub(ChildProgram& hub)
    {
        const std::optional<std::string> line = hub.readLine(5s);
        if (!line)
            return std::nullopt;
        // "datagram ADDRESS:PORT HEX"
        const std::size_t colon = line->find(':');
        const std::size_t space = line->rfind(' ');
        if (!line->starts_with("datagram ") || colon == std::string::npos || space < colon) {
            ADD_FAILURE() << "the hub printed " << *line;
            return std::nullopt;
        }
        return HubDatagram{line->substr(9, colon - 9), unhex(std::string_view(*line).substr(space + 1))};
    }

    TempDir dir;
    std::filesystem::path store = dir / "registry.reg";
    TestServices services{store};
};

// ---------------------------------------------------------------------------------------------
// What the hub receives.

struct HeartbeatCase {
    std::string description;
    std::vector<std::string> store;
    std::vector<std::uint32_t> hostAddresses;
    bool config = false;
    bool end = false;
    std::string schema;
    std::string remoteIp; // advertised
    std::string sender;   // as the hub sees it
};

void PrintTo(const HeartbeatCase& c, std::ostream* os)
{
    *os << c.description;
}

class Heartbeat : public TransportInPrivateNetwork, public ::testing::WithParamInterface<HeartbeatCase> {};

// The hub receives the exact bytes, zero byte included, and relays the heartbeat back to the port
// and address it announces: the round trip that the Firewall test makes.
TEST_P(Heartbeat, ReachesTheHubByteForByteAndComesBackThroughIt)
{
    const HeartbeatCase& c = GetParam();
    settings(c.store);
    services.hostAddresses.set(c.hostAddresses);
    const auto hub = startHub();
    const auto udp = create();
    ASSERT_TRUE(udp);
    ASSERT_EQ(udp->getLocalPort(), 50000);

    udp->sendHeartbeat(kSource, kInterval, kVersion, c.config, c.end);
    const std::optional<HubDatagram> got = nextAtHub(*hub);
    ASSERT_TRUE(got);
    const std::string text = heartbeatText(c.schema, 50000, c.remoteIp);
    EXPECT_EQ(got->bytes, text + '\0');
    EXPECT_EQ(got->sender, c.sender);

    if (c.end)
        return; // the hub takes only app heartbeats as announcements
    const zav::Ref<zav::zavMsg> echo = udp->receive(-1, 5000);
    ASSERT_TRUE(echo) << statusName(udp->lastReceiveStatus());
    EXPECT_EQ(udp->lastReceiveStatus(), ReceiveStatus::Received);
    EXPECT_EQ(echo->getSource(), kSource);
    EXPECT_EQ(echo->getValue("port", 0), "50000");
    // A parsed message keeps the received text, up to the end of its body.
    const std::span<const char> echoed = echo->getText();
    EXPECT_EQ(std::string(echoed.data(), echoed.size()), text);
}

INSTANTIATE_TEST_SUITE_P(
    Transport, Heartbeat,
    ::testing::Values(HeartbeatCase{"hbeat.app advertising loopback when this PC has no other address",
                                    {},
                                    {},
                                    false,
                                    false,
                                    "hbeat.app",
                                    "127.0.0.1",
                                    "127.0.0.1"},
                      HeartbeatCase{"the first address of this PC that is not 127.0.0.1",
                                    {},
                                    {ipv4("127.0.0.1"), ipv4("127.0.0.9"), ipv4("127.0.0.8")},
                                    false,
                                    false,
                                    "hbeat.app",
                                    "127.0.0.9",
                                    "127.0.0.1"},
                      HeartbeatCase{"the ListenOn address for both sockets, advertised as stored",
                                    {"\"ListenOnAddress\"=\"127.0.0.5\""},
                                    {ipv4("127.0.0.9")},
                                    false,
                                    false,
                                    "hbeat.app",
                                    "127.0.0.5",
                                    "127.0.0.5"},
                      // What is advertised is the address parsed, in four decimal numbers; a value with anything
                      // after its address is no address, and none of it goes into the heartbeat.
                      HeartbeatCase{"the ListenOn address written in hex parts, advertised in decimal",
                                    {"\"ListenOnAddress\"=\"0x7f.0.0.05\""},
                                    {ipv4("127.0.0.9")},
                                    false,
                                    false,
                                    "hbeat.app",
                                    "127.0.0.5",
                                    "127.0.0.5"},
                      HeartbeatCase{"a ListenOn value with lines after the address",
                                    {"\"ListenOnAddress\"=hex(1):31,32,37,2e,30,2e,30,2e,35," // 127.0.0.5
                                     "0a,70,6f,72,74,3d,34,34,34,34,"                         // \nport=4444
                                     "0a,76,65,72,73,69,6f,6e,3d,65,76,69,6c,00"},            // \nversion=evil
                                    {ipv4("127.0.0.9")},
                                    false,
                                    false,
                                    "hbeat.app",
                                    "127.0.0.9",
                                    "127.0.0.1"},
                      HeartbeatCase{"a ListenOn value with words after a blank",
                                    {"\"ListenOnAddress\"=\"127.0.0.5 <b>junk</b>\""},
                                    {ipv4("127.0.0.9")},
                                    false,
                                    false,
                                    "hbeat.app",
                                    "127.0.0.9",
                                    "127.0.0.1"},
                      HeartbeatCase{"config.app", {}, {}, true, false, "config.app", "127.0.0.1", "127.0.0.1"},
                      HeartbeatCase{"hbeat.end", {}, {}, false, true, "hbeat.end", "127.0.0.1", "127.0.0.1"}),
    nameOf<HeartbeatCase>);

TEST_F(TransportInPrivateNetwork, BuiltMessagesGoOutWithTheirZeroByteAndParsedOnesAsReceived)
{
    const auto hub = startHub();
    const auto udp = create();
    ASSERT_TRUE(udp);

    const zav::Ref<zav::zavMsg> request = zav::createMessage("zav-cmnd", kSource, "*", "hbeat", "request");
    request->addValue("command", "request", ',');
    EXPECT_TRUE(udp->send(*request));
    std::optional<HubDatagram> got = nextAtHub(*hub);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->bytes, std::string("zav-cmnd\n{\nhop=1\nsource=zib-sondrik.one\ntarget=*\n}\nhbeat.request\n{\n"
                                      "command=request\n}\n") +
                              '\0');
    EXPECT_EQ(got->bytes.size(), 86u);

    const std::string received =
        "zav-stat\r\n{\r\nhop=1\r\nsource=zib-other.two\r\ntarget=*\r\n}\r\nhbeat.app\r\n{\r\n}\r\n";
    const zav::Ref<zav::zavMsg> parsed = zav::parseMessage(received.c_str());
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(udp->send(*parsed));
    got = nextAtHub(*hub);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->bytes, received.substr(0, received.size() - 1)); // through the "}" line's carriage return
}

TEST_F(TransportInPrivateNetwork, AFailedSendReopensAndGivesFalse)
{
    // No route to this broadcast address in the namespace: the send itself fails.
    settings({"\"BroadcastAddress\"=\"10.9.9.255\""});
    expectPassesInChild([&] {
        zav::createEventLog("sondrik", false, services.services());
        const auto udp = create();
        ASSERT_TRUE(udp);
        const zav::Ref<zav::zavMsg> msg = zav::createMessage("zav-cmnd", kSource, "*", "hbeat", "request");
        EXPECT_FALSE(udp->send(*msg));
        EXPECT_TRUE(udp->opened());
        EXPECT_EQ(informations(services), (std::vector<std::string>{"Listening to port 50000 on 0.0.0.0",
                                                                    "Listening to port 50000 on 0.0.0.0"}));
    });
}

// ---------------------------------------------------------------------------------------------
// The receive port.

TEST_F(TransportInPrivateNetwork, TakesTheFirstFreePortFrom50000AndSaysSo)
{
    const auto holder = hold({"udp4:50000-50001"});
    const auto hub = startHub();
    expectPassesInChild([&] {
        zav::createEventLog("sondrik", false, services.services());
        const auto udp = create();
        ASSERT_TRUE(udp);
        EXPECT_EQ(udp->getLocalPort(), 50002);
        EXPECT_EQ(informations(services), std::vector<std::string>{"Listening to port 50002 on 0.0.0.0"});
        EXPECT_TRUE(errors(services).empty());

        udp->sendHeartbeat(kSource, kInterval, kVersion, false, false);
        const std::optional<HubDatagram> got = nextAtHub(*hub);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->bytes, heartbeatText("hbeat.app", 50002, "127.0.0.1") + '\0');
    });
}

struct DirectCase {
    std::string description;
    std::vector<std::string> held;
    std::uint16_t port;
};

void PrintTo(const DirectCase& c, std::ostream* os)
{
    *os << c.description;
}

class NotViaHub : public TransportInPrivateNetwork, public ::testing::WithParamInterface<DirectCase> {};

TEST_P(NotViaHub, TriesTheHubPortFirstThenSearchesFrom50000)
{
    const DirectCase& c = GetParam();
    const auto holder = c.held.empty() ? nullptr : hold(c.held);
    expectPassesInChild([&] {
        zav::createEventLog("sondrik", false, services.services());
        const auto udp = create(false);
        ASSERT_TRUE(udp);
        EXPECT_EQ(udp->getLocalPort(), c.port);
        EXPECT_EQ(informations(services),
                  std::vector<std::string>{"Listening to port " + std::to_string(c.port) + " on 0.0.0.0"});
        // Without broadcast permission its broadcasts are refused.
        const zav::Ref<zav::zavMsg> msg = zav::createMessage("zav-cmnd", kSource, "*", "hbeat", "request");
        EXPECT_FALSE(udp->send(*msg));
    });
}

INSTANTIATE_TEST_SUITE_P(Transport, NotViaHub,
                         ::testing::Values(DirectCase{"hub port free", {}, 3865},
                                           DirectCase{"hub port held", {"udp4:3865"}, 50000},
                                           DirectCase{"hub port and 50000 held", {"udp4:3865", "udp4:50000"}, 50001}),
                         nameOf<DirectCase>);

// ---------------------------------------------------------------------------------------------
// What receive gives, and why.

TEST_F(TransportInPrivateNetwork, WithNoHubAWaitEndsAfterItsTimeWithNone)
{
    const auto udp = create();
    ASSERT_TRUE(udp);
    const auto started = Clock::now();
    EXPECT_FALSE(udp->receive(-1, 5000));
    EXPECT_GE(secondsSince(started), 5.0);
    EXPECT_EQ(udp->lastReceiveStatus(), ReceiveStatus::TimedOut);
    EXPECT_TRUE(udp->opened()); // a time-out is no failure: nothing is re-opened

    // Without a wait, an empty socket is not a failure either.
    EXPECT_FALSE(udp->receive(-1, 0));
    EXPECT_EQ(udp->lastReceiveStatus(), ReceiveStatus::TimedOut);
    sendDatagram(kOtherText, udp->getLocalPort());
    const zav::Ref<zav::zavMsg> msg = udp->receive(-1, 0);
    ASSERT_TRUE(msg);
    EXPECT_EQ(msg->getSource(), "zib-other.two");
}

// Each wait for a datagram is told to the run's progress with its time, and its end; a datagram that
// is already there, or a call that may not wait, needs no wait and tells none.
TEST_F(TransportInPrivateNetwork, TellsTheRunsProgressOfEachWaitForADatagram)
{
    const auto udp = create();
    ASSERT_TRUE(udp);
    services.progress.clear();
    EXPECT_FALSE(udp->receive(-1, 300));
    EXPECT_EQ(services.progress.events(),
              (std::vector<ProgressEvent>{waitStarted(platform::WaitKind::Reply, 300ms), waitEnded()}));

    services.progress.clear();
    EXPECT_FALSE(udp->receive(-1, 0));
    sendDatagram(kOtherText, udp->getLocalPort());
    EXPECT_TRUE(udp->receive(-1, 60000));
    EXPECT_EQ(services.progress.events(), std::vector<ProgressEvent>{});

    // Woken by the cancel signal: the end is told too.
    services.cancel.raise();
    EXPECT_FALSE(udp->receive(services.cancel.waitHandle().wakeEvent(), 60000));
    EXPECT_EQ(services.progress.events(),
              (std::vector<ProgressEvent>{waitStarted(platform::WaitKind::Reply, 60000ms), waitEnded()}));
}

// A text of exactly `size` bytes that parses: what follows the body's closing line is ignored.
std::string messageOfSize(std::size_t size)
{
    std::string text = kOtherText;
    text.resize(size, 'x');
    return text;
}

struct DatagramCase {
    std::string description;
    std::string bytes;
    ReceiveStatus status;
};

void PrintTo(const DatagramCase& c, std::ostream* os)
{
    *os << c.description;
}

class Datagram : public TransportInPrivateNetwork, public ::testing::WithParamInterface<DatagramCase> {};

// Each datagram waits in the socket before the call; the call ends as soon as it is read, whatever
// the time left.
TEST_P(Datagram, GivesAMessageOrNoneAtOnceWithTheReason)
{
    const DatagramCase& c = GetParam();
    expectPassesInChild([&] {
        zav::createEventLog("sondrik", false, services.services());
        const auto udp = create();
        ASSERT_TRUE(udp);
        sendDatagram(c.bytes, udp->getLocalPort());
        const zav::Ref<zav::zavMsg> msg = udp->receive(-1, 60000);
        EXPECT_EQ(statusName(udp->lastReceiveStatus()), statusName(c.status));
        EXPECT_EQ(static_cast<bool>(msg), c.status == ReceiveStatus::Received);
        if (msg) {
            EXPECT_EQ(msg->getSource(), "zib-other.two");
        }
        EXPECT_EQ(informations(services).size(), 1u) << "re-opened?";
        EXPECT_TRUE(udp->opened());

        // The next datagram is read as usual.
        sendDatagram(kOtherText, udp->getLocalPort());
        EXPECT_TRUE(udp->receive(-1, 60000));
    });
}

INSTANTIATE_TEST_SUITE_P(
    Transport, Datagram,
    ::testing::Values(DatagramCase{"a message", kOtherText, ReceiveStatus::Received},
                      DatagramCase{"a message with the zero byte we send", kOtherText + '\0', ReceiveStatus::Received},
                      DatagramCase{"2047 bytes", messageOfSize(2047), ReceiveStatus::Received},
                      DatagramCase{"2048 bytes", messageOfSize(2048), ReceiveStatus::TooLong},
                      DatagramCase{"5000 bytes", messageOfSize(5000), ReceiveStatus::TooLong},
                      DatagramCase{"not a message", "hello hub\n", ReceiveStatus::NotAMessage},
                      DatagramCase{"empty", "", ReceiveStatus::NotAMessage},
                      DatagramCase{"a zero byte first", std::string(1, '\0') + kOtherText, ReceiveStatus::NotAMessage}),
    nameOf<DatagramCase>);

struct FilterCase {
    std::string description;
    std::vector<std::string> store;
    const char* sender;
    ReceiveStatus status;
};

void PrintTo(const FilterCase& c, std::ostream* os)
{
    *os << c.description;
}

class SenderFilter : public TransportInPrivateNetwork, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(SenderFilter, DropsDatagramsFromSendersNotListed)
{
    const FilterCase& c = GetParam();
    settings(c.store);
    const auto udp = create();
    ASSERT_TRUE(udp);
    sendDatagram(kOtherText, udp->getLocalPort(), c.sender);
    const zav::Ref<zav::zavMsg> msg = udp->receive(-1, 60000);
    EXPECT_EQ(statusName(udp->lastReceiveStatus()), statusName(c.status));
    EXPECT_EQ(static_cast<bool>(msg), c.status == ReceiveStatus::Received);
}

INSTANTIATE_TEST_SUITE_P(
    Transport, SenderFilter,
    ::testing::Values(
        FilterCase{"no sender list", {}, "127.0.0.3", ReceiveStatus::Received},
        FilterCase{"ANY", {"\"ListenToAddress\"=\"ANY\""}, "127.0.0.3", ReceiveStatus::Received},
        FilterCase{
            "a listed sender", {"\"ListenToAddress\"=\"127.0.0.3,127.0.0.2\""}, "127.0.0.2", ReceiveStatus::Received},
        FilterCase{"a sender not listed",
                   {"\"ListenToAddress\"=\"127.0.0.3,127.0.0.2\""},
                   "127.0.0.4",
                   ReceiveStatus::Filtered},
        FilterCase{"an empty list", {"\"ListenToAddress\"=\"\""}, "127.0.0.1", ReceiveStatus::Filtered},
        FilterCase{
            "any in lower case is no keyword", {"\"ListenToAddress\"=\"any\""}, "127.0.0.1", ReceiveStatus::Filtered},
        FilterCase{"the plural name does not filter",
                   {"\"ListenToAddresses\"=\"127.0.0.2\""},
                   "127.0.0.4",
                   ReceiveStatus::Received}),
    nameOf<FilterCase>);

// A message of an application with the source zib-app.nN.
std::string appMessage(int n)
{
    return "zav-stat\n{\nhop=1\nsource=zib-app.n" + std::to_string(n) + "\ntarget=*\n}\nhbeat.app\n{\n}\n";
}

// What the calls after a burst gave, one word each: the message's source, or the status.
std::vector<std::string> drain(zav::zavUDP& udp, std::size_t calls)
{
    std::vector<std::string> got;
    for (std::size_t i = 0; i < calls; ++i) {
        const zav::Ref<zav::zavMsg> msg = udp.receive(-1, 5000);
        got.emplace_back(msg ? msg->getSource() : std::string(statusName(udp.lastReceiveStatus())));
    }
    return got;
}

// More datagrams than one read takes wait in the socket: every one is handed out, in order, and
// once they are all out a call that may not wait finds none.
TEST_F(TransportInPrivateNetwork, ABurstLargerThanTheBatchIsHandedOutInOrderWithNothingLost)
{
    const auto udp = create();
    ASSERT_TRUE(udp);
    const int count = 3 * static_cast<int>(platform::DatagramBatch::capacity) + 5;
    std::vector<std::string> sent;
    for (int n = 1; n <= count; ++n) {
        sendDatagram(appMessage(n), udp->getLocalPort());
        sent.push_back("zib-app.n" + std::to_string(n));
    }
    EXPECT_EQ(drain(*udp, sent.size()), sent);
    EXPECT_FALSE(udp->receive(-1, 0));
    EXPECT_EQ(udp->lastReceiveStatus(), ReceiveStatus::TimedOut);
    EXPECT_EQ(udp->droppedDatagrams(), 0u);
}

struct OverLongCase {
    std::string description;
    std::size_t before; // messages queued before the over-long datagram
    std::size_t size;   // its length
    std::size_t after;  // messages queued behind it
};

void PrintTo(const OverLongCase& c, std::ostream* os)
{
    *os << c.description;
}

class OverLong : public TransportInPrivateNetwork, public ::testing::WithParamInterface<OverLongCase> {};

// The datagrams queue up while nobody reads (the test does not call receive until all are sent):
// the over-long one is passed over, and neither what waits behind it is lost nor is the socket
// opened again.
TEST_P(OverLong, IsPassedOverAndWhatWaitsBehindItIsHandedOut)
{
    const OverLongCase& c = GetParam();
    expectPassesInChild([&] {
        zav::createEventLog("sondrik", false, services.services());
        const auto udp = create();
        ASSERT_TRUE(udp);
        std::vector<std::string> expected;
        int n = 0;
        for (std::size_t i = 0; i < c.before; ++i) {
            sendDatagram(appMessage(++n), udp->getLocalPort());
            expected.push_back("zib-app.n" + std::to_string(n));
        }
        sendDatagram(std::string(c.size, 'x'), udp->getLocalPort());
        expected.emplace_back("TooLong");
        for (std::size_t i = 0; i < c.after; ++i) {
            sendDatagram(appMessage(++n), udp->getLocalPort());
            expected.push_back("zib-app.n" + std::to_string(n));
        }
        EXPECT_EQ(drain(*udp, expected.size()), expected);
        EXPECT_EQ(informations(services), std::vector<std::string>{"Listening to port 50000 on 0.0.0.0"});
        EXPECT_TRUE(errors(services).empty());
        EXPECT_TRUE(udp->opened());
    });
}

INSTANTIATE_TEST_SUITE_P(Transport, OverLong,
                         ::testing::Values(OverLongCase{"2048 bytes in the middle of 25 replies", 12, 2048, 12},
                                           OverLongCase{"3000 bytes first", 0, 3000, 5},
                                           OverLongCase{"the longest datagram last", 5, 65507, 0},
                                           OverLongCase{"2048 bytes at the end of a full batch",
                                                        platform::DatagramBatch::capacity - 1, 2048, 3}),
                         nameOf<OverLongCase>);

// The Firewall test's round: a datagram too long to read reaches us just before the hub relays
// our heartbeat back. Both wait in the socket before the first receive.
TEST_F(TransportInPrivateNetwork, AnOverLongDatagramJustBeforeTheEchoLeavesTheEchoToBeRead)
{
    const auto hub = startHub();
    expectPassesInChild([&] {
        zav::createEventLog("sondrik", false, services.services());
        const auto udp = create();
        ASSERT_TRUE(udp);
        sendDatagram(std::string(3000, 'x'), udp->getLocalPort());
        udp->sendHeartbeat(kSource, kInterval, kVersion, false, false);
        ASSERT_TRUE(nextAtHub(*hub)); // the hub has it, and relays it at once

        EXPECT_FALSE(udp->receive(-1, 5000));
        EXPECT_EQ(udp->lastReceiveStatus(), ReceiveStatus::TooLong);
        const zav::Ref<zav::zavMsg> echo = udp->receive(-1, 5000);
        ASSERT_TRUE(echo) << statusName(udp->lastReceiveStatus());
        EXPECT_EQ(echo->getSource(), kSource);
        EXPECT_EQ(informations(services), std::vector<std::string>{"Listening to port 50000 on 0.0.0.0"});
    });
}

// poll fails with EINVAL when it is asked to watch more descriptors than the process may hold.
// The wait gives none at once, says why in the event log, and the socket stays as it was.
TEST_F(TransportInPrivateNetwork, AWaitThatFailsGivesNoneAtOnceAndSaysWhy)
{
    expectPassesInChild([&] {
        zav::createEventLog("sondrik", false, services.services());
        const auto udp = create();
        ASSERT_TRUE(udp);
        const int wake = services.cancel.waitHandle().wakeEvent();
        // The wait is told to the run's progress under the limit: let the sanitizers see that call
        // once before, with descriptors to spare.
        {
            const platform::ReportedWait warmUp(services.services().progress, platform::WaitKind::Reply, 0ms);
        }
        rlimit saved{};
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
        const rlimit one{1, saved.rlim_max};
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &one), 0);
        const auto started = Clock::now();
        const zav::Ref<zav::zavMsg> msg = udp->receive(wake, 60000);
        const ReceiveStatus status = udp->lastReceiveStatus();
        const double seconds = secondsSince(started);
        ::setrlimit(RLIMIT_NOFILE, &saved);

        EXPECT_FALSE(msg);
        EXPECT_EQ(statusName(status), "WaitFailed");
        EXPECT_LT(seconds, 5.0);
        EXPECT_EQ(errors(services),
                  std::vector<std::string>{"Unable to wait for datagrams on the receive socket: Invalid argument"});
        EXPECT_TRUE(udp->opened());
        EXPECT_EQ(informations(services).size(), 1u) << "re-opened?";
        sendDatagram(kOtherText, udp->getLocalPort());
        EXPECT_TRUE(udp->receive(wake, 60000));
    });
}

// Whether this process may pass the system's cap on receive buffers: the kernel's own answer.
bool mayForceReceiveBuffer()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int bytes = 4096;
    const bool may = ::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) == 0;
    ::close(fd);
    return may;
}

std::size_t receiveBufferCap()
{
    std::ifstream file("/proc/sys/net/core/rmem_max");
    std::size_t cap = 0;
    file >> cap;
    return cap;
}

// 4 MB asked for; the system keeps twice what it grants, for its own bookkeeping. Less than that
// is said in an event of its own, after the start-up line.
TEST_F(TransportInPrivateNetwork, ReceiveBufferSize)
{
    constexpr std::size_t asked = 4 * 1024 * 1024;
    const std::size_t granted = mayForceReceiveBuffer() ? asked : std::min(asked, receiveBufferCap());
    expectPassesInChild([&] {
        zav::createEventLog("sondrik", false, services.services());
        const auto udp = create();
        ASSERT_TRUE(udp);
        int kept = 0;
        socklen_t length = sizeof kept;
        ASSERT_EQ(
            ::getsockopt(testing_support::ownUdpSocket(udp->getLocalPort()), SOL_SOCKET, SO_RCVBUF, &kept, &length), 0);
        EXPECT_EQ(static_cast<std::size_t>(kept), 2 * granted);
        std::vector<std::string> expected = {"Listening to port 50000 on 0.0.0.0"};
        if (granted < asked)
            expected.push_back("Receive buffer of " + std::to_string(granted) + " bytes granted, of 4194304 asked for");
        EXPECT_EQ(eventTexts(services, platform::kEventInformation), expected);
    });
}

struct DropCase {
    std::string description;
    int bufferBytes; // set on our socket by the test; 0: as the transport asked
    bool drops;
};

void PrintTo(const DropCase& c, std::ostream* os)
{
    *os << c.description;
}

class Drops : public TransportInPrivateNetwork, public ::testing::WithParamInterface<DropCase> {};

// A burst that nobody reads meanwhile: with a buffer made small on purpose the system drops what
// does not fit, and the transport's count says how many, also after the socket was replaced.
TEST_P(Drops, TheTransportCountsTheDatagramsTheSystemDropped)
{
    const DropCase& c = GetParam();
    const auto udp = create();
    ASSERT_TRUE(udp);
    const int fd = testing_support::ownUdpSocket(udp->getLocalPort());
    ASSERT_GE(fd, 0);
    if (c.bufferBytes != 0) {
        ASSERT_EQ(::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &c.bufferBytes, sizeof c.bufferBytes), 0);
    }
    constexpr int sent = 100; // fits in the system's default buffer too, where we may not have 4 MB
    for (int n = 1; n <= sent; ++n)
        sendDatagram(appMessage(n), udp->getLocalPort());

    std::uint64_t received = 0;
    while (udp->receive(-1, 0))
        ++received;
    EXPECT_EQ(udp->lastReceiveStatus(), ReceiveStatus::TimedOut);
    const std::uint64_t dropped = udp->droppedDatagrams();
    EXPECT_EQ(received + dropped, static_cast<std::uint64_t>(sent));
    EXPECT_EQ(dropped != 0, c.drops) << dropped << " dropped";

    // A socket that fails is replaced; what its predecessor dropped still counts.
    ASSERT_TRUE(testing_support::failOwnUdpSocket(udp->getLocalPort()));
    EXPECT_FALSE(udp->receive(-1, 5000));
    EXPECT_EQ(udp->lastReceiveStatus(), ReceiveStatus::ReadFailed);
    ASSERT_TRUE(udp->opened());
    EXPECT_EQ(udp->droppedDatagrams(), dropped);
}

INSTANTIATE_TEST_SUITE_P(Transport, Drops,
                         ::testing::Values(DropCase{"the buffer as asked for", 0, false},
                                           DropCase{"the smallest buffer the system allows", 1, true}),
                         nameOf<DropCase>);

TEST_F(TransportInPrivateNetwork, AReopenAdvertisesThisPCsAddressAsItIsThen)
{
    const auto hub = startHub();
    const auto udp = create();
    ASSERT_TRUE(udp);
    EXPECT_EQ(udp->getSettings().remoteIp, "127.0.0.1");

    services.hostAddresses.set({ipv4("127.0.0.7")});
    ASSERT_TRUE(testing_support::failOwnUdpSocket(udp->getLocalPort())); // a read failure: re-opens
    EXPECT_FALSE(udp->receive(-1, 60000));
    EXPECT_EQ(udp->lastReceiveStatus(), ReceiveStatus::ReadFailed);

    udp->sendHeartbeat(kSource, kInterval, kVersion, false, false);
    const std::optional<HubDatagram> got = nextAtHub(*hub);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->bytes, heartbeatText("hbeat.app", 50000, "127.0.0.7") + '\0');
}

// ---------------------------------------------------------------------------------------------
// Cancel and the bound on opening.

TEST_F(TransportInPrivateNetwork, CancelWakesAWaitAtOnceButADatagramThatIsThereIsReadFirst)
{
    const auto udp = create();
    ASSERT_TRUE(udp);
    const int wake = services.cancel.waitHandle().wakeEvent();

    const auto started = Clock::now();
    std::thread canceller([&] {
        std::this_thread::sleep_for(200ms);
        services.cancel.raise();
    });
    EXPECT_FALSE(udp->receive(wake, 60000));
    canceller.join();
    EXPECT_EQ(udp->lastReceiveStatus(), ReceiveStatus::Woken);
    EXPECT_LT(secondsSince(started), 30.0) << "the wait did not end with the cancel";
    EXPECT_TRUE(udp->opened());

    // Both ready: the datagram wins; then the raised signal ends every further wait.
    sendDatagram(kOtherText, udp->getLocalPort());
    EXPECT_TRUE(udp->receive(wake, 60000));
    EXPECT_FALSE(udp->receive(wake, 60000));
    EXPECT_EQ(udp->lastReceiveStatus(), ReceiveStatus::Woken);
}

// 10.1.2.3 is no address of this PC: no attempt can bind it.
TEST_F(TransportInPrivateNetwork, AListenOnAddressNotOnThisPCGivesUpWithinTheBoundAndSaysWhy)
{
    settings({"\"ListenOnAddress\"=\"10.1.2.3\""});
    expectPassesInChild([&] {
        zav::createEventLog("sondrik", false, services.services());
        const auto started = Clock::now();
        const zav::CreateUDPResult result = zav::createUDP(true, services.services());
        const double seconds = secondsSince(started);
        EXPECT_FALSE(result.transport);
        EXPECT_EQ(result.failure, (zav::UDPFailure{UDPFailureStep::ReceivePortNotBound, "10.1.2.3", EADDRNOTAVAIL, 0}));
        // Three attempts, with the 5 s pauses between them.
        EXPECT_GE(seconds, 10.0);
        EXPECT_LT(seconds, 30.0);
        EXPECT_EQ(errors(services), std::vector<std::string>(3, "Unable to bind to a port on 10.1.2.3"));
        EXPECT_TRUE(informations(services).empty());
        EXPECT_EQ(services.sockets.successfulStartups(), 1);
        EXPECT_EQ(services.sockets.cleanups(), 1);
    });
}

// The pause is told to the run's progress as it begins, so the canceller waits for that.
TEST_F(TransportInPrivateNetwork, CancelEndsTheOpenPausesAtOnce)
{
    settings({"\"ListenOnAddress\"=\"10.1.2.3\""});
    const auto started = Clock::now();
    std::thread canceller([&] {
        for (int i = 0; i < 3000 && services.progress.events().empty(); ++i)
            std::this_thread::sleep_for(1ms);
        services.cancel.raise();
    });
    const zav::CreateUDPResult result = zav::createUDP(true, services.services());
    canceller.join();
    EXPECT_FALSE(result.transport);
    EXPECT_EQ(result.failure.step, UDPFailureStep::ReceivePortNotBound);
    EXPECT_LT(secondsSince(started), 4.0) << "the first pause ran its 5 s";
    EXPECT_EQ(services.progress.events(),
              (std::vector<ProgressEvent>{waitStarted(platform::WaitKind::Retry, zav::openPause), waitEnded()}));
}

// The ListenOn address goes away while the transport is open (an adapter unplugged): the re-open
// after the socket failed cannot bind it and gives up (at once: the run is cancelled meanwhile).
TEST_F(TransportInPrivateNetwork, AReopenThatGivesUpLeavesItClosedAndSaysSo)
{
    ASSERT_EQ(ip({"address", "add", "10.5.5.5/32", "dev", "lo"}), 0);
    settings({"\"ListenOnAddress\"=\"10.5.5.5\""});
    expectPassesInChild([&] {
        zav::createEventLog("sondrik", false, services.services());
        const auto udp = create();
        ASSERT_TRUE(udp);
        ASSERT_TRUE(testing_support::failOwnUdpSocket(udp->getLocalPort()));
        ASSERT_EQ(ip({"address", "del", "10.5.5.5/32", "dev", "lo"}), 0);
        services.cancel.raise();

        EXPECT_FALSE(udp->receive(-1, 60000));
        EXPECT_EQ(udp->lastReceiveStatus(), ReceiveStatus::ReadFailed);
        EXPECT_FALSE(udp->opened());
        EXPECT_EQ(udp->lastOpenFailure(),
                  (zav::UDPFailure{UDPFailureStep::ReceivePortNotBound, "10.5.5.5", EADDRNOTAVAIL, 0}));
        const std::size_t events = services.systemLog.events().size();

        // Closed: nothing is sent, and a call that may not wait does not try to re-open.
        const zav::Ref<zav::zavMsg> msg = zav::createMessage("zav-cmnd", kSource, "*", "hbeat", "request");
        EXPECT_FALSE(udp->send(*msg));
        EXPECT_FALSE(udp->receive(-1, 0));
        EXPECT_EQ(udp->lastReceiveStatus(), ReceiveStatus::NotOpen);
        EXPECT_EQ(services.systemLog.events().size(), events);

        // A call that may wait tries once more.
        EXPECT_FALSE(udp->receive(-1, 60000));
        EXPECT_EQ(udp->lastReceiveStatus(), ReceiveStatus::NotOpen);
        EXPECT_EQ(errors(services).back(), "Unable to bind to a port on 10.5.5.5");
        EXPECT_EQ(services.systemLog.events().size(), events + 1);
    });
}

struct LibraryCase {
    std::string description;
    std::optional<std::uint16_t> granted;
    zav::UDPFailure failure;
};

void PrintTo(const LibraryCase& c, std::ostream* os)
{
    *os << c.description;
}

class SocketLibrary : public TransportInPrivateNetwork, public ::testing::WithParamInterface<LibraryCase> {};

TEST_P(SocketLibrary, OnlyVersion2Point2MakesATransportAndEveryStartIsCleanedUp)
{
    const LibraryCase& c = GetParam();
    services.sockets.grant(c.granted);
    {
        const zav::CreateUDPResult result = zav::createUDP(true, services.services());
        EXPECT_EQ(static_cast<bool>(result.transport), c.failure.step == UDPFailureStep::None);
        EXPECT_EQ(result.failure, c.failure);
        EXPECT_EQ(services.sockets.lastRequested(), platform::socketVersion(2, 2));
    }
    EXPECT_EQ(services.sockets.startups(), 1);
    EXPECT_EQ(services.sockets.cleanups(), services.sockets.successfulStartups());
}

INSTANTIATE_TEST_SUITE_P(
    Transport, SocketLibrary,
    ::testing::Values(LibraryCase{"2.2", platform::socketVersion(2, 2), {}},
                      LibraryCase{"2.1",
                                  platform::socketVersion(2, 1),
                                  {UDPFailureStep::SocketLibraryVersion, {}, 0, platform::socketVersion(2, 1)}},
                      LibraryCase{"1.1",
                                  platform::socketVersion(1, 1),
                                  {UDPFailureStep::SocketLibraryVersion, {}, 0, platform::socketVersion(1, 1)}},
                      LibraryCase{"unavailable", std::nullopt, {UDPFailureStep::SocketLibraryUnavailable, {}, 0, 0}}),
    nameOf<LibraryCase>);

// The lowest descriptor number that is free now.
int lowestFreeDescriptor()
{
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ::close(fd);
    return fd;
}

struct DescriptorCase {
    std::string description;
    int spare; // descriptors left for the transport
    UDPFailureStep step;
    std::string error;
    std::vector<std::string> informations;
};

void PrintTo(const DescriptorCase& c, std::ostream* os)
{
    *os << c.description;
}

class OutOfDescriptors : public TransportInPrivateNetwork, public ::testing::WithParamInterface<DescriptorCase> {};

// The process may have no more descriptors than the transport gets: a socket it cannot create.
// The run is cancelled beforehand, so open gives up after its first attempt.
TEST_P(OutOfDescriptors, ASocketThatCannotBeCreatedIsAnErrorEventAndTheReason)
{
    const DescriptorCase& c = GetParam();
    services.cancel.raise();
    expectPassesInChild([&] {
        zav::createEventLog("sondrik", false, services.services());
        // A transport made and ended first, and a wait told to the run's progress (as the pause
        // after the failed attempt is): the sanitizers check each kind of call once, with a pipe of
        // their own, and would find no descriptor for it below the limit.
        ASSERT_TRUE(create());
        {
            const platform::ReportedWait warmUp(services.services().progress, platform::WaitKind::Retry, 0ms);
        }
        const std::size_t before = services.systemLog.events().size();

        rlimit limit{};
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
        limit.rlim_cur = static_cast<rlim_t>(lowestFreeDescriptor() + c.spare);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
        const zav::CreateUDPResult result = zav::createUDP(true, services.services());
        EXPECT_FALSE(result.transport);
        EXPECT_EQ(result.failure.step, c.step);
        EXPECT_EQ(result.failure.systemError, EMFILE);

        std::vector<std::string> errorTexts;
        std::vector<std::string> informationTexts;
        const std::vector<LoggedEvent>& events = services.systemLog.events();
        for (std::size_t i = before; i < events.size(); ++i)
            (events[i].type == platform::kEventError ? errorTexts : informationTexts).push_back(events[i].texts.at(0));
        ASSERT_FALSE(errorTexts.empty());
        EXPECT_EQ(errorTexts.back(), c.error); // after the store's own, when it could not be read either
        EXPECT_EQ(informationTexts, c.informations);
    });
}

INSTANTIATE_TEST_SUITE_P(Transport, OutOfDescriptors,
                         ::testing::Values(DescriptorCase{"no receive socket",
                                                          0,
                                                          UDPFailureStep::ReceiveSocketNotCreated,
                                                          "Unable to create receive socket",
                                                          {}},
                                           DescriptorCase{"no send socket",
                                                          1,
                                                          UDPFailureStep::SendSocketNotCreated,
                                                          "Unable to create socket",
                                                          {"Listening to port 50000 on 0.0.0.0"}}),
                         nameOf<DescriptorCase>);

} // namespace

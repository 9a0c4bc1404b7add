#include "zav/zavUDP.h"

#include "platform/CancelSignal.h"
#include "platform/RunProgress.h"
#include "zav/EventLog.h"
#include "zav/Ipv4Address.h"
#include "zav/MessageText.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <optional>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>

namespace zav {
namespace {

// The events are fixed texts with values appended, never a format built from what we were given.
void reportError(std::string_view text)
{
    if (theEventLog != nullptr)
        theEventLog->reportError(text);
}

void reportInformation(std::string_view text)
{
    if (theEventLog != nullptr)
        theEventLog->reportInformation(text);
}

} // namespace

CreateUDPResult createUDP(bool viaHub, const platform::Services& services)
{
    const std::optional<std::uint16_t> granted = services.sockets.startup(requiredSocketVersion);
    if (!granted)
        return {UDPHandle(), UDPFailure{UDPFailureStep::SocketLibraryUnavailable, {}, 0, 0}};
    if (*granted != requiredSocketVersion) {
        services.sockets.cleanup();
        return {UDPHandle(), UDPFailure{UDPFailureStep::SocketLibraryVersion, {}, 0, *granted}};
    }
    UDPHandle transport(new zavUDP(viaHub, services)); // from here its destructor ends the library use
    if (!transport->open())
        return {UDPHandle(), transport->lastOpenFailure()};
    return {std::move(transport), UDPFailure{}};
}

zavUDP::zavUDP(bool viaHubFlag, const platform::Services& servicesBundle)
    : viaHub(viaHubFlag), services(servicesBundle)
{
    readNetworkSettings(settings, services.registry);
}

zavUDP::~zavUDP()
{
    services.sockets.cleanup();
}

bool zavUDP::open()
{
    if (settings.listenOnAddress == 0)
        chooseRemoteIp(settings, services.hostAddresses);
    for (int attempt = 1;; ++attempt) {
        if (attemptOpen()) {
            openFailure = UDPFailure{};
            return true;
        }
        if (attempt == openAttempts || pauseIsCancelled())
            break;
    }
    close();
    return false;
}

// A cancelled run ends the pause at once: nobody waits for a transport any more.
bool zavUDP::pauseIsCancelled() const
{
    const platform::ReportedWait reported(services.progress, platform::WaitKind::Retry, openPause);
    return services.cancel.waitFor(openPause);
}

bool zavUDP::attemptOpen()
{
    return openReceiveSocket() && openSendSocket() && zavComms::open();
}

void zavUDP::close()
{
    closeReceiveSocket();
    closeSendSocket();
    zavComms::close();
}

void zavUDP::recordFailure(UDPFailureStep step, int systemError, std::string address)
{
    openFailure = UDPFailure{step, std::move(address), systemError, 0};
}

bool zavUDP::openReceiveSocket()
{
    closeReceiveSocket();
    if (const int error = receiveSocket.create(); error != 0) {
        reportError("Unable to create receive socket");
        recordFailure(UDPFailureStep::ReceiveSocketNotCreated, error);
        return false;
    }
    const std::string listenOn = dottedAddress(settings.listenOnAddress);

    int error = EADDRINUSE;
    if (!viaHub) {
        localPort = hubPort;
        error = receiveSocket.bind(settings.listenOnAddress, localPort);
    }
    if (error != 0) {
        // Ports others hold, or may not be had, are skipped; any other error ends the search. The
        // search stops at the last port rather than wrap to 0, which would take a port the system
        // picks and announce it as 0.
        localPort = firstReceivePort;
        for (;;) {
            error = receiveSocket.bind(settings.listenOnAddress, localPort);
            if ((error != EADDRINUSE && error != EACCES) || localPort == 65535)
                break;
            ++localPort;
        }
        if (error != 0) {
            reportError("Unable to bind to a port on " + listenOn);
            recordFailure(UDPFailureStep::ReceivePortNotBound, error, listenOn);
            closeReceiveSocket();
            return false;
        }
    }
    reportInformation("Listening to port " + std::to_string(localPort) + " on " + listenOn);

    if (const int blockingError = receiveSocket.makeNonBlocking(); blockingError != 0) {
        reportError("Unable to set the receive socket to be non-blocking");
        recordFailure(UDPFailureStep::ReceiveSocketBlocking, blockingError);
        closeReceiveSocket();
        return false;
    }
    return true;
}

bool zavUDP::openSendSocket()
{
    closeSendSocket();
    if (const int error = sendSocket.create(); error != 0) {
        reportError("Unable to create socket");
        recordFailure(UDPFailureStep::SendSocketNotCreated, error);
        return false;
    }
    if (viaHub) {
        if (const int error = sendSocket.enableBroadcast(); error != 0) {
            reportError("Cannot enable broadcast mode");
            recordFailure(UDPFailureStep::BroadcastRefused, error);
            closeSendSocket();
            return false;
        }
    }
    // Without a ListenOn address the socket stays unbound: the system picks its address and port
    // at the first send.
    if (settings.listenOnAddress == 0)
        return true;
    if (const int error = sendSocket.bind(settings.listenOnAddress, 0); error != 0) {
        const std::string listenOn = dottedAddress(settings.listenOnAddress);
        reportError("Unable to bind sending socket to Zav ListenOn Address: " + listenOn);
        recordFailure(UDPFailureStep::SendSocketNotBound, error, listenOn);
        closeSendSocket();
        return false;
    }
    return true;
}

bool zavUDP::send(zavMsg& msg)
{
    if (!isOpen)
        return false;
    const std::span<const char> text = msg.getText();
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(hubPort);
    to.sin_addr.s_addr = settings.broadcastAddress;
    ssize_t sent;
    do {
        sent = ::sendto(sendSocket.descriptor(), text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                        sizeof to);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) {
        open();
        return false;
    }
    return true;
}

zavUDP::Wait zavUDP::waitForDatagram(int wakeEvent, int milliseconds) const
{
    using Clock = std::chrono::steady_clock;
    const platform::ReportedWait reported(services.progress, platform::WaitKind::Reply,
                                          std::chrono::milliseconds(milliseconds));
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    pollfd entries[2] = {{receiveSocket.descriptor(), POLLIN, 0}, {wakeEvent, POLLIN, 0}};
    const nfds_t count = wakeEvent >= 0 ? 2 : 1;
    int timeout = milliseconds;
    for (;;) {
        const int ready = ::poll(entries, count, timeout);
        if (ready > 0)
            // A datagram that is there is read, even when the wake descriptor is ready too.
            return entries[0].revents != 0 ? Wait::Ready : Wait::Woken;
        if (ready == 0)
            return Wait::TimedOut;
        if (errno != EINTR)
            return Wait::Failed;
        // A signal cut the wait short: wait for the rest, rounded up so as never to end early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        timeout = static_cast<int>(std::max<std::int64_t>(left.count(), 0));
    }
}

Ref<zavMsg> zavUDP::receive(int wakeEvent, int milliseconds)
{
    milliseconds = std::max(milliseconds, 0);
    if (!isOpen) {
        // Closed since a re-open gave up. A waiting call tries again; one that may not wait does
        // not block on the retries.
        lastReceive = ReceiveStatus::NotOpen;
        if (milliseconds != 0)
            open();
        return {};
    }
    std::uint32_t sender = 0;
    ssize_t length = readDatagram(sender);
    if (length < 0 && errno == EAGAIN) {
        if (milliseconds == 0) {
            lastReceive = ReceiveStatus::TimedOut; // nothing waiting, and no time to wait
            return {};
        }
        switch (waitForDatagram(wakeEvent, milliseconds)) {
        case Wait::Ready:
            break;
        case Wait::TimedOut:
            lastReceive = ReceiveStatus::TimedOut;
            return {};
        case Wait::Woken:
            lastReceive = ReceiveStatus::Woken;
            return {};
        case Wait::Failed:
            lastReceive = ReceiveStatus::ReadFailed;
            return {};
        }
        length = readDatagram(sender);
    }
    if (length < 0) {
        // After the wait said a datagram was ready even an empty socket means trouble, and so
        // does any other error, or a datagram too long for the buffer: start afresh.
        lastReceive = ReceiveStatus::ReadFailed;
        open();
        return {};
    }
    return takeDatagram(static_cast<std::size_t>(length), sender);
}

ssize_t zavUDP::readDatagram(std::uint32_t& sender)
{
    sockaddr_in from{};
    iovec data{buffer.get(), largestDatagram};
    msghdr header{};
    header.msg_name = &from;
    header.msg_namelen = sizeof from;
    header.msg_iov = &data;
    header.msg_iovlen = 1;
    ssize_t length;
    do {
        length = ::recvmsg(receiveSocket.descriptor(), &header, 0);
    } while (length < 0 && errno == EINTR);
    // recvfrom would cut a longer datagram short without a word; recvmsg says so (MSG_TRUNC). It
    // is a failed read, never parsed in part.
    if (length >= 0 && (header.msg_flags & MSG_TRUNC) != 0) {
        errno = EMSGSIZE;
        return -1;
    }
    sender = from.sin_addr.s_addr;
    return length;
}

Ref<zavMsg> zavUDP::takeDatagram(std::size_t length, std::uint32_t sender)
{
    if (length == 0) {
        lastReceive = ReceiveStatus::NotAMessage;
        return {};
    }
    if (!acceptsSender(sender)) {
        lastReceive = ReceiveStatus::Filtered;
        return {};
    }
    buffer[length] = '\0';
    Ref<zavMsg> msg = parseMessage(buffer.get());
    lastReceive = msg ? ReceiveStatus::Received : ReceiveStatus::NotAMessage;
    return msg;
}

bool zavUDP::acceptsSender(std::uint32_t address) const
{
    // Only the address counts, not the port; an empty list accepts nobody.
    return !settings.listenToActive ||
           std::find(settings.listenToAddresses.begin(), settings.listenToAddresses.end(), address) !=
               settings.listenToAddresses.end();
}

void zavUDP::sendHeartbeat(std::string_view source, int interval, std::string_view version, bool config, bool end)
{
    const Ref<zavMsg> msg =
        createMessage(msgTypeStatus, source, wildcardTarget, config ? "config" : "hbeat", end ? "end" : "app");
    msg->addValue("interval", std::to_string(interval), ',');
    msg->addValue("port", std::to_string(localPort), ',');
    msg->addValue("remote-ip", settings.remoteIp, ',');
    msg->addValue("version", version, ',');
    send(*msg);
}

} // namespace zav

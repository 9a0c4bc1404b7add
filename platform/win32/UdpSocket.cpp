// The UDP socket with Winsock 2.2: a socket that no child process inherits, an event object that
// WSAEventSelect signals when a datagram is ready (FD_READ), WaitForMultipleObjects on it and the
// wake handle, recvfrom for each datagram of a batch. A datagram longer than the room for it fails
// with WSAEMSGSIZE, the rest of it discarded: it is passed over, marked too long. Windows keeps no
// drop count per socket; the PC's own count stands in for it (GetUdpStatistics).
#include "platform/UdpSocket.h"

#include "platform/win32/SystemLibraryFunction.h"

#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>

#include <algorithm>
#include <chrono>
#include <new>
#include <optional>
#include <vector>

#ifndef WSA_FLAG_NO_HANDLE_INHERIT
#define WSA_FLAG_NO_HANDLE_INHERIT 0x80
#endif
#ifndef SIO_UDP_CONNRESET
#define SIO_UDP_CONNRESET _WSAIOW(IOC_VENDOR, 12)
#endif

namespace platform {

namespace {

// The PC's count of UDP datagrams received and not delivered to any socket for a reason other than
// a closed port: above all a receive buffer that was full.
std::optional<DWORD> udpInErrors() noexcept
{
    // iphlpapi (and the DNS client it loads) only for a watch that counts drops, not at every start.
    static const auto udpStatistics =
        systemLibraryFunction<decltype(::GetUdpStatistics)>(L"iphlpapi.dll", "GetUdpStatistics");
    MIB_UDPSTATS statistics{};
    if (udpStatistics == nullptr || udpStatistics(&statistics) != NO_ERROR)
        return std::nullopt;
    return statistics.dwInErrors;
}

} // namespace

struct UdpSocket::State {
    SOCKET socket = INVALID_SOCKET;
    WSAEVENT readable = WSA_INVALID_EVENT; // made at the first wait
    // The PC's count of UDP datagrams it received but could not deliver (dwInErrors: a full
    // receive buffer among other causes) when the drop count was asked for; none when unknown.
    std::optional<DWORD> inErrorsAtStart;

    void close() noexcept
    {
        if (socket != INVALID_SOCKET)
            ::closesocket(socket);
        socket = INVALID_SOCKET;
        if (readable != WSA_INVALID_EVENT)
            ::WSACloseEvent(readable);
        readable = WSA_INVALID_EVENT;
    }
    ~State() { close(); }
};

namespace {

sockaddr_in socketAddress(std::uint32_t address, std::uint16_t port)
{
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(port);
    in.sin_addr.s_addr = address;
    return in;
}

SystemError outcome(int result) noexcept
{
    return result == 0 ? SystemError() : SystemError::last();
}

// Whether a datagram waits, without taking it: a peek into one byte succeeds for an empty datagram
// and says WSAEMSGSIZE for a longer one.
bool datagramWaiting(SOCKET socket) noexcept
{
    char byte = 0;
    sockaddr_in from{};
    int fromLength = sizeof from;
    const int got = ::recvfrom(socket, &byte, 1, MSG_PEEK, reinterpret_cast<sockaddr*>(&from), &fromLength);
    return got >= 0 || ::WSAGetLastError() == WSAEMSGSIZE;
}

} // namespace

UdpSocket::UdpSocket() noexcept = default;

UdpSocket::~UdpSocket() = default;

UdpSocket::UdpSocket(UdpSocket&& other) noexcept = default;

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept = default;

SystemError UdpSocket::create() noexcept
{
    reset();
    if (!state_) {
        state_.reset(new (std::nothrow) State);
        if (!state_)
            return SystemError(WSA_NOT_ENOUGH_MEMORY);
    }
    // Not inherited, so that the port lister, started while this socket is open, holds none of ours.
    SOCKET made = ::WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (made == INVALID_SOCKET && ::WSAGetLastError() == WSAEINVAL) {
        // Before Windows 7 SP1 the flag is unknown: the handle is made private instead.
        made = ::WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, 0);
        if (made != INVALID_SOCKET)
            ::SetHandleInformation(reinterpret_cast<HANDLE>(made), HANDLE_FLAG_INHERIT, 0);
    }
    if (made == INVALID_SOCKET)
        return SystemError::last();
    state_->socket = made;
    // A datagram we sent to a port where nobody listens would otherwise make the next receive fail
    // with WSAECONNRESET, a failure that Windows alone reports for UDP.
    BOOL report = FALSE;
    DWORD returned = 0;
    ::WSAIoctl(made, SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0, &returned, nullptr, nullptr);
    return {};
}

void UdpSocket::reset() noexcept
{
    if (state_)
        state_->close();
}

bool UdpSocket::valid() const noexcept
{
    return state_ && state_->socket != INVALID_SOCKET;
}

SystemError UdpSocket::bind(std::uint32_t address, std::uint16_t port) noexcept
{
    if (!valid())
        return SystemError(WSAENOTSOCK);
    // No SO_REUSEADDR, and SO_EXCLUSIVEADDRUSE left off, so that a bind fails where a hub holds the
    // port and a hub that wants the port after us can still have it.
    const sockaddr_in local = socketAddress(address, port);
    return outcome(::bind(state_->socket, reinterpret_cast<const sockaddr*>(&local), sizeof local));
}

SystemError UdpSocket::enableBroadcast() noexcept
{
    if (!valid())
        return SystemError(WSAENOTSOCK);
    const BOOL on = TRUE;
    return outcome(
        ::setsockopt(state_->socket, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on));
}

SystemError UdpSocket::makeNonBlocking() noexcept
{
    if (!valid())
        return SystemError(WSAENOTSOCK);
    u_long on = 1;
    return outcome(::ioctlsocket(state_->socket, FIONBIO, &on));
}

std::size_t UdpSocket::requestReceiveBuffer(std::size_t bytes) noexcept
{
    if (!valid())
        return 0;
    const int asked = static_cast<int>(std::min<std::size_t>(bytes, 0x3fffffff));
    ::setsockopt(state_->socket, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&asked), sizeof asked);
    int granted = 0;
    int length = sizeof granted;
    if (::getsockopt(state_->socket, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<char*>(&granted), &length) != 0 ||
        granted < 0)
        return 0;
    return static_cast<std::size_t>(granted);
}

// Windows keeps no count per socket, only the PC's (GetUdpStatistics): it is read when the count is
// asked for and again when the drops are, and the rise is what the PC dropped in between, ours and
// every other program's.
SystemError UdpSocket::enableDropCount() noexcept
{
    if (!valid())
        return SystemError(WSAENOTSOCK);
    if (const auto inErrors = udpInErrors())
        state_->inErrorsAtStart = *inErrors;
    return SystemError();
}

bool UdpSocket::countsDrops() noexcept
{
    return false;
}

std::uint32_t UdpSocket::droppedDatagrams() const noexcept
{
    if (!valid() || !state_->inErrorsAtStart)
        return 0;
    const auto now = udpInErrors();
    return now ? static_cast<std::uint32_t>(*now - *state_->inErrorsAtStart) : 0; // the counter wraps at 2^32
}

bool UdpSocket::dropCountCoversThePc() noexcept
{
    return true;
}

SystemError UdpSocket::sendTo(std::span<const char> bytes, std::uint32_t address, std::uint16_t port) const noexcept
{
    if (!valid())
        return SystemError(WSAENOTSOCK);
    const sockaddr_in to = socketAddress(address, port);
    const int sent = ::sendto(state_->socket, bytes.data(), static_cast<int>(bytes.size()), 0,
                              reinterpret_cast<const sockaddr*>(&to), sizeof to);
    return sent == SOCKET_ERROR ? SystemError::last() : SystemError();
}

UdpSocket::Ready UdpSocket::waitReadable(WaitHandle wake, int milliseconds, SystemError& failure) const noexcept
{
    if (!valid()) {
        failure = SystemError(WSAENOTSOCK);
        return Ready::Failed;
    }
    if (state_->readable == WSA_INVALID_EVENT) {
        // WSAEventSelect makes the socket non-blocking, as receive wants it anyway.
        WSAEVENT event = ::WSACreateEvent();
        if (event == WSA_INVALID_EVENT) {
            failure = SystemError::last();
            return Ready::Failed;
        }
        if (::WSAEventSelect(state_->socket, event, FD_READ) != 0) {
            failure = SystemError::last();
            ::WSACloseEvent(event);
            return Ready::Failed;
        }
        state_->readable = event;
    }
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));
    const HANDLE watched[2] = {state_->readable, reinterpret_cast<HANDLE>(wake.native())};
    const DWORD count = wake.none() ? 1 : 2;
    for (;;) {
        // The event may still be signalled for a datagram that an earlier read took: lowered
        // first, it is raised again by the next datagram, and one that waits already is found by
        // the peek.
        ::WSAResetEvent(state_->readable);
        if (datagramWaiting(state_->socket))
            return Ready::Socket;
        DWORD timeout = INFINITE;
        if (milliseconds >= 0) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            timeout = static_cast<DWORD>(std::clamp<long long>(left, 0, INFINITE - 1));
        }
        // The socket first: when both are signalled, the lowest index wins and a datagram is read.
        const DWORD result = ::WaitForMultipleObjects(count, watched, FALSE, timeout);
        if (result == WAIT_OBJECT_0)
            continue;
        if (result == WAIT_OBJECT_0 + 1)
            return Ready::Wake;
        if (result == WAIT_TIMEOUT)
            return Ready::TimedOut;
        failure = SystemError(static_cast<int>(::GetLastError()));
        return Ready::Failed;
    }
}

struct DatagramBatch::Slots {
    struct Record {
        std::size_t length = 0;
        std::uint32_t sender = 0;
        bool tooLong = false;
    };
    std::vector<Record> records = std::vector<Record>(capacity);
    std::vector<char> bytes; // capacity datagrams, each with room for a zero byte after it
};

DatagramBatch::DatagramBatch(std::size_t largestDatagram) : slots_(std::make_unique<Slots>()), largest_(largestDatagram)
{
    slots_->bytes.resize(capacity * (largest_ + 1));
}

DatagramBatch::~DatagramBatch() = default;

ReceivedDatagram DatagramBatch::take() noexcept
{
    const std::size_t i = next_++;
    const Slots::Record& record = slots_->records[i];
    return ReceivedDatagram{slots_->bytes.data() + i * (largest_ + 1), record.length, record.sender, record.tooLong};
}

SystemError UdpSocket::receive(DatagramBatch& batch) noexcept
{
    if (!valid())
        return SystemError(WSAENOTSOCK);
    DatagramBatch::Slots& slots = *batch.slots_;
    batch.clear();
    std::size_t count = 0;
    while (count < DatagramBatch::capacity) {
        char* room = slots.bytes.data() + count * (batch.largest_ + 1);
        sockaddr_in from{};
        int fromLength = sizeof from;
        const int got = ::recvfrom(state_->socket, room, static_cast<int>(batch.largest_), 0,
                                   reinterpret_cast<sockaddr*>(&from), &fromLength);
        DatagramBatch::Slots::Record& record = slots.records[count];
        if (got >= 0) {
            record = {static_cast<std::size_t>(got), from.sin_addr.s_addr, false};
        } else {
            const int error = ::WSAGetLastError();
            if (error != WSAEMSGSIZE) {
                if (count == 0)
                    return SystemError(error);
                break; // the datagrams read so far; the next read tells the rest
            }
            // Too long: the first bytes are in the room, the rest is gone; never to be parsed.
            record = {batch.largest_, from.sin_addr.s_addr, true};
        }
        ++count;
    }
    batch.count_ = count;
    return {};
}

} // namespace platform

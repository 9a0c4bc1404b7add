#include "zav/UdpSocket.h"

#include "zav/zavComms.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>
#include <utility>

namespace zav {

UdpSocket::UdpSocket(UdpSocket&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), dropsSeen_(std::exchange(other.dropsSeen_, 0))
{
}

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept
{
    if (this != &other) {
        reset();
        fd_ = std::exchange(other.fd_, -1);
        dropsSeen_ = std::exchange(other.dropsSeen_, 0);
    }
    return *this;
}

int UdpSocket::create() noexcept
{
    reset();
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    return fd_ >= 0 ? 0 : errno;
}

void UdpSocket::reset() noexcept
{
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
    dropsSeen_ = 0;
}

int UdpSocket::bind(std::uint32_t address, std::uint16_t port) noexcept
{
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = address;
    return ::bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0 ? 0 : errno;
}

int UdpSocket::enableBroadcast() noexcept
{
    const int on = 1;
    return ::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0 ? 0 : errno;
}

int UdpSocket::makeNonBlocking() noexcept
{
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK) != 0)
        return errno;
    return 0;
}

std::size_t UdpSocket::requestReceiveBuffer(std::size_t bytes) noexcept
{
    const int asked = static_cast<int>(std::min<std::size_t>(bytes, 0x3fffffff));
    // SO_RCVBUFFORCE passes the system's cap (net.core.rmem_max) and needs privilege; without it,
    // SO_RCVBUF gives what the cap allows.
    if (::setsockopt(fd_, SOL_SOCKET, SO_RCVBUFFORCE, &asked, sizeof asked) != 0)
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &asked, sizeof asked);
    int granted = 0;
    socklen_t length = sizeof granted;
    if (::getsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &granted, &length) != 0 || granted < 0)
        return 0;
    // The system keeps twice the size asked for, the other half for its own bookkeeping.
    return static_cast<std::size_t>(granted) / 2;
}

int UdpSocket::enableDropCount() noexcept
{
    const int on = 1;
    return ::setsockopt(fd_, SOL_SOCKET, SO_RXQ_OVFL, &on, sizeof on) == 0 ? 0 : errno;
}

std::uint32_t UdpSocket::droppedDatagrams() const noexcept
{
    // The count that comes with each datagram cannot tell of drops after the last one that was
    // queued: a burst that overflows the buffer at its end. The socket's own count can.
    std::array<std::uint32_t, SK_MEMINFO_VARS> memory{};
    socklen_t length = sizeof memory;
    std::uint32_t now = 0;
    if (fd_ >= 0 && ::getsockopt(fd_, SOL_SOCKET, SO_MEMINFO, memory.data(), &length) == 0 &&
        length >= (SK_MEMINFO_DROPS + 1) * sizeof(std::uint32_t))
        now = memory[SK_MEMINFO_DROPS];
    return std::max(now, dropsSeen_);
}

int UdpSocket::sendTo(std::span<const char> bytes, std::uint32_t address, std::uint16_t port) const noexcept
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = address;
    ssize_t sent;
    do {
        sent = ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    } while (sent < 0 && errno == EINTR);
    return sent < 0 ? errno : 0;
}

UdpSocket::Ready UdpSocket::waitReadable(int wakeDescriptor, int milliseconds) const noexcept
{
    pollfd entries[2] = {{fd_, POLLIN, 0}, {wakeDescriptor, POLLIN, 0}};
    const nfds_t count = wakeDescriptor >= 0 ? 2 : 1;
    const int ready = ::poll(entries, count, milliseconds);
    if (ready < 0)
        return Ready::Failed;
    if (ready == 0)
        return Ready::TimedOut;
    // A datagram that is there is read, even when the wake descriptor is ready too.
    return entries[0].revents != 0 ? Ready::Socket : Ready::Wake;
}

struct DatagramBatch::Slots {
    std::array<mmsghdr, capacity> headers{};
    std::array<iovec, capacity> data{};
    std::array<sockaddr_in, capacity> senders{};
    // Room for the drop count that comes with each datagram.
    static constexpr std::size_t controlSize = CMSG_SPACE(sizeof(std::uint32_t));
    alignas(cmsghdr) std::array<std::array<char, controlSize>, capacity> control{};
    std::array<std::array<char, receiveBufferSize>, capacity> bytes{};
};

DatagramBatch::DatagramBatch() : slots_(std::make_unique<Slots>()) {}

DatagramBatch::~DatagramBatch() = default;

ReceivedDatagram DatagramBatch::take() noexcept
{
    const std::size_t i = next_++;
    const mmsghdr& header = slots_->headers[i];
    return ReceivedDatagram{slots_->bytes[i].data(), std::min<std::size_t>(header.msg_len, largestDatagram),
                            slots_->senders[i].sin_addr.s_addr, (header.msg_hdr.msg_flags & MSG_TRUNC) != 0};
}

int UdpSocket::receive(DatagramBatch& batch) noexcept
{
    DatagramBatch::Slots& slots = *batch.slots_;
    batch.clear();
    for (std::size_t i = 0; i < DatagramBatch::capacity; ++i) {
        slots.data[i] = iovec{slots.bytes[i].data(), largestDatagram};
        msghdr& header = slots.headers[i].msg_hdr;
        header = msghdr{};
        header.msg_name = &slots.senders[i];
        header.msg_namelen = sizeof(sockaddr_in);
        header.msg_iov = &slots.data[i];
        header.msg_iovlen = 1;
        header.msg_control = slots.control[i].data();
        header.msg_controllen = DatagramBatch::Slots::controlSize;
        slots.headers[i].msg_len = 0;
    }
    int count;
    do {
        count = ::recvmmsg(fd_, slots.headers.data(), DatagramBatch::capacity, MSG_DONTWAIT, nullptr);
    } while (count < 0 && errno == EINTR);
    if (count < 0)
        return errno;
    if (count == 0)
        return EAGAIN;
    // A datagram longer than the room for it is cut short and says so (MSG_TRUNC): recvfrom
    // would have cut it without a word. The rest of it is gone; the next datagram is untouched.
    for (int i = 0; i < count; ++i) {
        msghdr& header = slots.headers[static_cast<std::size_t>(i)].msg_hdr;
        for (cmsghdr* item = CMSG_FIRSTHDR(&header); item != nullptr; item = CMSG_NXTHDR(&header, item))
            if (item->cmsg_level == SOL_SOCKET && item->cmsg_type == SO_RXQ_OVFL &&
                item->cmsg_len >= CMSG_LEN(sizeof(std::uint32_t))) {
                std::uint32_t drops = 0;
                std::memcpy(&drops, CMSG_DATA(item), sizeof drops);
                dropsSeen_ = std::max(dropsSeen_, drops);
            }
    }
    batch.count_ = static_cast<std::size_t>(count);
    return 0;
}

} // namespace zav

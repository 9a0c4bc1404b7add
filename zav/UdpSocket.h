// One IPv4 UDP socket of the transport, closed when its holder goes or is reset, so that no path
// through open, re-open and close can leak one. Operations give 0 or the errno value of the failure.
//
// Every socket call of the transport lives here, so that another platform's sockets replace one
// small file: sending, waiting, and reading the datagrams that wait in a batch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace zav {

class DatagramBatch;

class UdpSocket {
public:
    UdpSocket() noexcept = default;
    ~UdpSocket() { reset(); }
    UdpSocket(UdpSocket&& other) noexcept;
    UdpSocket& operator=(UdpSocket&& other) noexcept;
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    // Creates a socket; 0 or the errno value. Close-on-exec, so that a helper program started while
    // the transport is open (the port lister) does not hold our ports.
    int create() noexcept;
    // Closes the socket, if any.
    void reset() noexcept;

    bool valid() const noexcept { return fd_ >= 0; }
    int descriptor() const noexcept { return fd_; }

    // Binds to an address (network byte order; 0 for any) and port (0 for one the system picks).
    // No socket option is set first: above all not SO_REUSEADDR or SO_REUSEPORT, with which we
    // could share a port that another program holds and take its traffic.
    int bind(std::uint32_t address, std::uint16_t port) noexcept;
    // SO_BROADCAST: allows sending to a broadcast address.
    int enableBroadcast() noexcept;
    int makeNonBlocking() noexcept;

    // Asks for a receive buffer of `bytes`: beyond the system's cap when the process may (as root),
    // else up to the cap. The size granted, in the same terms (0 when it cannot be read).
    std::size_t requestReceiveBuffer(std::size_t bytes) noexcept;
    // Asks the system to tell, with every datagram, how many it has dropped on this socket so far.
    int enableDropCount() noexcept;
    // How many datagrams the system dropped on this socket since it was made (its receive buffer
    // was full): the larger of the count that came with the datagrams read and the count the
    // socket holds now, which includes drops after the last datagram.
    std::uint32_t droppedDatagrams() const noexcept;

    // Sends one datagram to address:port (network byte order); 0 or the errno value.
    int sendTo(std::span<const char> bytes, std::uint32_t address, std::uint16_t port) const noexcept;

    enum class Ready { Socket, Wake, TimedOut, Failed };
    // One poll for this socket or `wakeDescriptor` (-1: none), the socket winning when both are
    // ready; Failed with errno set (EINTR included).
    Ready waitReadable(int wakeDescriptor, int milliseconds) const noexcept;

    // Reads the datagrams that wait, as many as the batch holds, without waiting, into an empty
    // batch: 0, or the errno value (EAGAIN when none was waiting).
    int receive(DatagramBatch& batch) noexcept;

private:
    int fd_ = -1;
    std::uint32_t dropsSeen_ = 0; // the count that came with the last datagram read
};

// One datagram of a batch. Its bytes may be changed in place, and there is room for a zero byte
// after the longest one we read (largestDatagram bytes).
struct ReceivedDatagram {
    char* bytes = nullptr;
    std::size_t length = 0;
    std::uint32_t sender = 0; // network byte order
    bool tooLong = false;     // longer than largestDatagram: cut short, never to be parsed
};

// The datagrams that one read took off a socket, handed out one at a time in the order they came.
// Its memory is taken once, when it is made.
class DatagramBatch {
public:
    // Datagrams per read. A scan's answers come in bursts of hundreds; 64 per system call reads them
    // at several times the rate of one per call, in 128 KB.
    static constexpr std::size_t capacity = 64;

    DatagramBatch();
    ~DatagramBatch();
    DatagramBatch(const DatagramBatch&) = delete;
    DatagramBatch& operator=(const DatagramBatch&) = delete;

    bool empty() const noexcept { return next_ == count_; }
    // The next datagram; the batch must not be empty. Valid until the next read into the batch.
    ReceivedDatagram take() noexcept;
    void clear() noexcept { next_ = count_ = 0; }

private:
    friend class UdpSocket;
    struct Slots;
    std::unique_ptr<Slots> slots_;
    std::size_t count_ = 0;
    std::size_t next_ = 0;
};

} // namespace zav

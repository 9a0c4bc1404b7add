// One IPv4 UDP socket of the transport, closed when its holder goes or is reset, so that no path
// through open, re-open and close can leak one. Operations give 0 or the errno value of the failure.
#pragma once

#include <cstdint>

namespace zav {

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

private:
    int fd_ = -1;
};

} // namespace zav

// A stand-in for the hub of a PC, for the network tests: it holds the hub port and passes every
// datagram it receives on to every address and port that a heartbeat has announced, the announcing
// heartbeat included, so that a transport's own heartbeat comes back to it as through a real hub.
//
//   fake_hub [port=N] [bind=ADDRESS] [buffer=BYTES] [local=ADDRESS] [quiet]
//
// Defaults: port 3865 on 0.0.0.0, the system's receive buffer (buffer= asks for another, so that a
// burst of a thousand answers reaches the hub whole). With local=ADDRESS, the address of its own
// PC on a simulated LAN, it works as the hub of that PC among others: a datagram from its own PC
// (that address or 127.x) goes to every announced endpoint, as the broadcast would reach every
// PC's hub and through it every application; a datagram from another PC goes only to the
// endpoints on its own PC, since the other PCs' hubs pass it on to theirs. Prints "ready" once
// bound, then for every datagram a line "datagram SENDER:PORT HEX" with its bytes in hex, unless
// quiet. A heartbeat is a datagram with a
// schema line "hbeat.app" or "config.app" and the lines "port=" and "remote-ip=".
#include "FakeWire.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::uint16_t port = 3865;
    std::string bindAddress = "0.0.0.0";
    bool quiet = false;
    int bufferBytes = 0;
    std::optional<std::uint32_t> localAddress; // local=: the hub of one PC among others
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.starts_with("port=") && fake::portOf(argument.substr(5))) {
            port = *fake::portOf(argument.substr(5));
        } else if (argument.starts_with("bind=")) {
            bindAddress = std::string(argument.substr(5));
        } else if (argument.starts_with("buffer=") && argument.size() > 7 &&
                   argument.find_first_not_of("0123456789", 7) == std::string_view::npos) {
            bufferBytes = std::atoi(argv[i] + 7);
        } else if (argument.starts_with("local=") && fake::endpoint(std::string(argument.substr(6)), 0)) {
            localAddress = fake::endpoint(std::string(argument.substr(6)), 0)->sin_addr.s_addr;
        } else if (argument == "quiet") {
            quiet = true;
        } else {
            std::fprintf(stderr, "usage: fake_hub [port=N] [bind=ADDRESS] [buffer=BYTES] [local=ADDRESS] [quiet]\n");
            return 2;
        }
    }
    const int fd = fake::boundSocket(bindAddress, port, "fake_hub");
    if (fd < 0)
        return 1;
#ifdef _WIN32
    using Length = int;
    const auto socket = static_cast<SOCKET>(fd);
    if (bufferBytes > 0)
        ::setsockopt(socket, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&bufferBytes), sizeof bufferBytes);
#else
    using Length = socklen_t;
    const int socket = fd;
    if (bufferBytes > 0 && ::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &bufferBytes, sizeof bufferBytes) != 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof bufferBytes);
#endif
    std::puts("ready");
    std::fflush(stdout);

    std::vector<sockaddr_in> announced;
    static char datagram[65536];
    for (;;) {
        sockaddr_in from{};
        Length fromLength = sizeof from;
        const auto length = ::recvfrom(socket, datagram, static_cast<int>(sizeof datagram), 0,
                                       reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (length < 0) {
#ifdef _WIN32
            // A datagram to a port where nobody listens makes the next receive fail with
            // WSAECONNRESET on Windows: nothing is wrong with the hub's own port.
            if (::WSAGetLastError() == WSAECONNRESET)
                continue;
#endif
            if (errno == EINTR)
                continue;
            std::perror("fake_hub");
            return 1;
        }
        const std::string_view bytes(datagram, static_cast<std::size_t>(length));
        if (!quiet) {
            std::printf("datagram %s %s\n", fake::text(from).c_str(), fake::hex(bytes).c_str());
            std::fflush(stdout);
        }
        if (fake::hasLine(bytes, "hbeat.app") || fake::hasLine(bytes, "config.app")) {
            const auto address = fake::valueOf(bytes, "remote-ip");
            const auto announcedPort = fake::valueOf(bytes, "port");
            const auto to = address && announcedPort && fake::portOf(*announcedPort)
                                ? fake::endpoint(*address, *fake::portOf(*announcedPort))
                                : std::nullopt;
            const auto known = [&](const sockaddr_in& target) {
                return to && target.sin_addr.s_addr == to->sin_addr.s_addr && target.sin_port == to->sin_port;
            };
            if (to && std::find_if(announced.begin(), announced.end(), known) == announced.end())
                announced.push_back(*to);
        }
        // On one PC among others: whether an address is this PC's own.
        const auto onThisPc = [&](const sockaddr_in& address) {
            const auto host = ntohl(address.sin_addr.s_addr);
            return address.sin_addr.s_addr == *localAddress || (host >> 24) == 127;
        };
        const bool fromThisPc = !localAddress || onThisPc(from);
        for (const sockaddr_in& to : announced)
            if (fromThisPc || onThisPc(to))
                ::sendto(socket, datagram, static_cast<int>(bytes.size()), 0, reinterpret_cast<const sockaddr*>(&to),
                         sizeof to);
    }
}

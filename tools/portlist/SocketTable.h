// The kernel's tables of UDP and TCP sockets for this network namespace (/proc/net/udp, udp6, tcp,
// tcp6): one entry per socket, with its addresses, state, owner uid and inode.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace portlist {

struct Socket {
    std::string protocol; // "UDP" or "TCP"
    int ipVersion = 4;
    std::string localAddress;
    std::uint16_t localPort = 0;
    std::string remoteAddress;
    std::uint16_t remotePort = 0;
    unsigned state = 0; // the kernel's TCP state number, which UDP sockets use too
    std::uint32_t uid = 0;
    std::uint64_t inode = 0; // 0 for a socket no process holds any more (TIME_WAIT)
    std::uint64_t receiveQueue = 0;
    std::uint64_t sendQueue = 0;
};

enum class TableRead { Read, Missing, Failed };

// Appends the sockets of one table file. Missing: the file does not exist (IPv6 switched off).
TableRead readSocketTable(const std::string& path, const std::string& protocol, int ipVersion,
                          std::vector<Socket>& sockets);

// The state as ss names it ("LISTEN", "ESTAB"...); UDP sockets are "UNCONN" unless connected.
std::string stateName(const Socket& socket);

} // namespace portlist

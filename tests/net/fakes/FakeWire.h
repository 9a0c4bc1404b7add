// What the fake peers of the network tests share: a few lines of their own for reading Zav text and
// for UDP, written apart from the messaging library on purpose, so that a fault in our parser or
// transport cannot hide behind the same fault in the peer that tests it.
//
// The fake hub is built for Windows too (tests/wine/), as a Windows program that holds the hub port
// under Wine: the few calls that differ are below, under _WIN32.
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace fake {

// The lines of a datagram's text, up to its first zero byte, each without blanks and line ends
// around it.
template <typename Visit>
void forEachLine(std::string_view text, Visit visit)
{
    text = text.substr(0, text.find('\0'));
    while (!text.empty()) {
        const std::size_t end = text.find_first_of("\r\n");
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        if (!line.empty() && !visit(line))
            return;
    }
}

inline bool hasLine(std::string_view text, std::string_view wanted)
{
    bool found = false;
    forEachLine(text, [&](std::string_view line) { return !(found = line == wanted); });
    return found;
}

// The value of the first line "name=value".
inline std::optional<std::string> valueOf(std::string_view text, std::string_view name)
{
    std::optional<std::string> value;
    forEachLine(text, [&](std::string_view line) {
        if (line.size() > name.size() && line.starts_with(name) && line[name.size()] == '=') {
            value = std::string(line.substr(name.size() + 1));
            return false;
        }
        return true;
    });
    return value;
}

inline std::string hex(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

// A port number from its decimal text: 1 to 65535.
inline std::optional<std::uint16_t> portOf(std::string_view text)
{
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    const unsigned long port = std::strtoul(std::string(text).c_str(), nullptr, 10);
    if (port == 0 || port > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(port);
}

inline std::optional<sockaddr_in> endpoint(const std::string& address, std::uint16_t port)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &to.sin_addr) != 1)
        return std::nullopt;
    return to;
}

inline std::string text(const sockaddr_in& address)
{
    char dotted[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address.sin_addr, dotted, sizeof dotted);
    return std::string(dotted) + ":" + std::to_string(ntohs(address.sin_port));
}

// A UDP socket bound to address:port (0: any port), or -1 with a line on standard error. No socket
// option: like a real hub that holds its port alone.
inline int boundSocket(const std::string& address, std::uint16_t port, const char* program)
{
    const auto local = endpoint(address, port);
    if (!local) {
        std::fprintf(stderr, "%s: not an IPv4 address: %s\n", program, address.c_str());
        return -1;
    }
#ifdef _WIN32
    // A socket handle has 32 significant bits, as a descriptor does.
    WSADATA data{};
    ::WSAStartup(MAKEWORD(2, 2), &data);
    const SOCKET made = ::socket(AF_INET, SOCK_DGRAM, 0);
    const bool bound =
        made != INVALID_SOCKET && ::bind(made, reinterpret_cast<const sockaddr*>(&*local), sizeof *local) == 0;
    const int fd = bound ? static_cast<int>(made) : -1;
#else
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&*local), sizeof *local) == 0;
    if (!bound && fd >= 0)
        ::close(fd);
#endif
    if (!bound) {
        std::fprintf(stderr, "%s: cannot bind %s:%u\n", program, address.c_str(), port);
        return -1;
    }
    return fd;
}

} // namespace fake

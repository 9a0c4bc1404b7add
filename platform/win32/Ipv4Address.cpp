#include "platform/Ipv4Address.h"

#include <winsock2.h>

#include <cstdio>

namespace platform {

static_assert(anyIpv4Address == INADDR_ANY);
static_assert(noIpv4Address == INADDR_NONE);

std::uint32_t parseIpv4Address(std::string_view text)
{
    // Winsock's own conversion, which needs no WSAStartup.
    return ::inet_addr(std::string(text).c_str());
}

std::string formatIpv4Address(std::uint32_t address)
{
    // inet_ntoa's text, without its buffer shared by the thread.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&address);
    char text[16] = {};
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
    return text;
}

} // namespace platform

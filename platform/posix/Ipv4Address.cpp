#include "platform/Ipv4Address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace platform {

static_assert(anyIpv4Address == INADDR_ANY);
static_assert(noIpv4Address == INADDR_NONE);

std::uint32_t parseIpv4Address(std::string_view text)
{
    return ::inet_addr(std::string(text).c_str());
}

std::string formatIpv4Address(std::uint32_t address)
{
    // inet_ntop gives inet_ntoa's text without its shared static buffer.
    in_addr in{};
    in.s_addr = address;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &in, text, sizeof text);
    return text;
}

} // namespace platform

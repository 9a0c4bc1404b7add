#include "diagnostics/Ipv4Text.h"

#include <arpa/inet.h>
#include <netinet/in.h>

std::optional<std::uint32_t> addressFromText(std::string_view text)
{
    // inet_addr reads up to a zero byte; our texts end at their first one already.
    const in_addr_t address = ::inet_addr(std::string(text).c_str());
    if (address == INADDR_NONE)
        return std::nullopt;
    return address;
}

std::string dottedAddress(std::uint32_t address)
{
    in_addr in{};
    in.s_addr = address;
    return ::inet_ntoa(in);
}

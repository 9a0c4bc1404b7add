#include "zav/Ipv4Address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace zav {

std::uint32_t addressOf(std::string_view text)
{
    // inet_addr reads up to a zero byte; our texts end at their first one already.
    return ::inet_addr(std::string(text).c_str());
}

std::optional<std::uint32_t> convertedAddress(std::string_view text)
{
    const std::uint32_t address = addressOf(text);
    if (address == addressNone)
        return std::nullopt;
    return address;
}

std::string dottedAddress(std::uint32_t address)
{
    // inet_ntop gives inet_ntoa's text without its shared static buffer.
    in_addr in{};
    in.s_addr = address;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &in, text, sizeof text);
    return text;
}

} // namespace zav

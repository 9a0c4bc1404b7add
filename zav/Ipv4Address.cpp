#include "zav/Ipv4Address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace zav {

std::uint32_t addressOf(std::string_view text)
{
    // inet_addr stops at white space and takes whatever follows it, so "10.0.0.1 junk", or an
    // address followed by lines of a message, would pass for 10.0.0.1. Without white space (and
    // zero bytes) in the text it must convert the whole text, or it fails.
    if (text.find_first_of(std::string_view(" \t\n\v\f\r\0", 7)) != std::string_view::npos)
        return addressNone;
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

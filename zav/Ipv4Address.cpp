#include "zav/Ipv4Address.h"

#include "platform/Ipv4Address.h"

namespace zav {

std::uint32_t addressOf(std::string_view text)
{
    // inet_addr stops at white space and takes whatever follows it, so "10.0.0.1 junk", or an
    // address followed by lines of a message, would pass for 10.0.0.1. Without white space (and
    // zero bytes) in the text it must convert the whole text, or it fails.
    if (text.find_first_of(std::string_view(" \t\n\v\f\r\0", 7)) != std::string_view::npos)
        return addressNone;
    return platform::parseIpv4Address(text);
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
    return platform::formatIpv4Address(address);
}

} // namespace zav

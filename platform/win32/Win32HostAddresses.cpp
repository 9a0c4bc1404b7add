#include "platform/win32/Win32HostAddresses.h"

#include <winsock2.h>

#include <cstring>

namespace platform {

std::vector<std::uint32_t> Win32HostAddresses::lookup() const
{
    std::vector<std::uint32_t> addresses;
    // A start of our own: callers start it as well, but the lookup must not depend on their order.
    WSADATA data{};
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return addresses;
    char name[80] = {};
    if (::gethostname(name, sizeof name) == 0) {
        const hostent* entry = ::gethostbyname(name);
        if (entry != nullptr && entry->h_addrtype == AF_INET && entry->h_length == 4) {
            for (char** address = entry->h_addr_list; *address != nullptr; ++address) {
                std::uint32_t value = 0;
                std::memcpy(&value, *address, sizeof value);
                addresses.push_back(value);
            }
        }
    }
    ::WSACleanup();
    return addresses;
}

} // namespace platform

#include "PlatformDoubles.h"

#include <arpa/inet.h>
#include <stdexcept>
#include <string>

namespace testing_support {

std::uint32_t ipv4(std::string_view dotted)
{
    in_addr address{};
    if (::inet_pton(AF_INET, std::string(dotted).c_str(), &address) != 1)
        throw std::invalid_argument("not an IPv4 address: " + std::string(dotted));
    return address.s_addr;
}

TestServices::TestServices(const std::filesystem::path& storeFile, std::vector<std::uint32_t> addresses)
    : registry(storeFile.string()), hostAddresses(std::move(addresses)),
      services_{cancel, launcher, registry, sockets, hostAddresses}
{
}

} // namespace testing_support

#include "diagnostics/HubPortProbe.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

HubPortProbe::HubPortProbe()
    // Close-on-exec, so that the port lister started while the probe exists does not inherit it.
    : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP))
{
}

HubPortProbe::~HubPortProbe()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool HubPortProbe::bind(std::uint32_t address, std::uint16_t port)
{
    if (fd_ < 0)
        return false;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = address;
    return ::bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
}

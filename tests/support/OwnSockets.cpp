#include "OwnSockets.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace testing_support {

int ownUdpSocket(std::uint16_t port)
{
    DIR* descriptors = ::opendir("/proc/self/fd");
    if (descriptors == nullptr)
        return -1;
    int found = -1;
    while (const dirent* entry = ::readdir(descriptors)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == ::dirfd(descriptors))
            continue;
        int type = 0;
        socklen_t typeLength = sizeof type;
        sockaddr_in local{};
        socklen_t localLength = sizeof local;
        if (::getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_TYPE, &type, &typeLength) == 0 && type == SOCK_DGRAM &&
            ::getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &localLength) == 0 &&
            local.sin_family == AF_INET && ntohs(local.sin_port) == port) {
            found = static_cast<int>(fd);
            break;
        }
    }
    ::closedir(descriptors);
    return found;
}

bool failOwnUdpSocket(std::uint16_t port)
{
    const int fd = ownUdpSocket(port);
    // An unconnected UDP socket says ENOTCONN, and shuts down all the same.
    return fd >= 0 && (::shutdown(fd, SHUT_RD) == 0 || errno == ENOTCONN);
}

} // namespace testing_support

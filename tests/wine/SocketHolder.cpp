// Holds the sockets its command line names until its standard input closes, as a hub holds its
// port: "udp4:3865", "udp6:3865", "tcp4:3866" (listening), "tcp6:3866". With "--unseen" first it
// only binds them. Prints "ready PID" once they are all open, or "failed ..." and exits 1.
#include <winsock2.h>
#include <windows.h>
#include <ws2tcpip.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

SOCKET open(const std::string& socketName)
{
    const std::size_t colon = socketName.find(':');
    if (colon == std::string::npos)
        return INVALID_SOCKET;
    const std::string kind = socketName.substr(0, colon);
    const auto port = static_cast<u_short>(std::atoi(socketName.c_str() + colon + 1));
    const bool udp = kind.starts_with("udp");
    const bool v6 = kind.ends_with("6");
    const SOCKET s = ::socket(v6 ? AF_INET6 : AF_INET, udp ? SOCK_DGRAM : SOCK_STREAM, 0);
    if (s == INVALID_SOCKET)
        return s;
    sockaddr_storage address{};
    int length = 0;
    if (v6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = ::htons(port);
        length = sizeof *in6;
    } else {
        auto* in4 = reinterpret_cast<sockaddr_in*>(&address);
        in4->sin_family = AF_INET;
        in4->sin_port = ::htons(port);
        length = sizeof *in4;
    }
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), length) != 0 || (!udp && ::listen(s, 4) != 0)) {
        ::closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    WSADATA data;
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return 1;
    int first = 1;
    const bool unseen = argc > 1 && std::strcmp(argv[1], "--unseen") == 0;
    first += unseen ? 1 : 0;
    std::vector<SOCKET> sockets;
    for (int i = first; i < argc; ++i) {
        const SOCKET s = open(argv[i]);
        if (s == INVALID_SOCKET) {
            std::printf("failed %s %d\n", argv[i], ::WSAGetLastError());
            return 1;
        }
        // Wine names a socket's process only once that process has used the socket itself (a bind
        // is done by the wineserver alone); a hub that waits for datagrams has. Asking how much is
        // waiting does the same here.
        u_long waiting = 0;
        if (!unseen)
            ::ioctlsocket(s, FIONREAD, &waiting);
        sockets.push_back(s);
    }
    std::printf("ready %lu\n", ::GetCurrentProcessId());
    std::fflush(stdout);
    char buffer[64];
    DWORD got = 0;
    while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) && got > 0) {}
    for (const SOCKET s : sockets)
        ::closesocket(s);
    ::WSACleanup();
    return 0;
}

// A program that holds sockets for the port lister's and hub test's tests and the benchmark, as a
// hub would: it opens the sockets its arguments name, prints "ready" and waits until it is killed.
//   socket_holder [name=NAME] [reuse] udp4:PORT tcp6:FIRST-LAST udp4:PORT@127.0.0.2 ...
// udp4/udp6 bind a UDP socket to the any-address, or to the IPv4 address after '@'; tcp4/tcp6
// listen there; name= sets the name the process goes by (what ps shows); reuse sets SO_REUSEADDR
// and SO_REUSEPORT on the sockets after it, as some hubs do. A port range opens one socket per port.
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool reuse = false;

bool open(const std::string& kind, unsigned port, const std::string& ipv4Address)
{
    const bool udp = kind.starts_with("udp");
    const bool v6 = kind.ends_with("6");
    const int fd = ::socket(v6 ? AF_INET6 : AF_INET, udp ? SOCK_DGRAM : SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    const int on = 1;
    if (v6)
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    if (reuse && (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
                  ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0))
        return false;
    sockaddr_storage address{};
    socklen_t length = 0;
    if (v6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(static_cast<std::uint16_t>(port));
        in6->sin6_addr = in6addr_any;
        length = sizeof *in6;
    } else {
        auto* in4 = reinterpret_cast<sockaddr_in*>(&address);
        in4->sin_family = AF_INET;
        in4->sin_port = htons(static_cast<std::uint16_t>(port));
        in4->sin_addr.s_addr = htonl(INADDR_ANY);
        if (!ipv4Address.empty() && ::inet_pton(AF_INET, ipv4Address.c_str(), &in4->sin_addr) != 1)
            return false;
        length = sizeof *in4;
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0)
        return false;
    return udp || ::listen(fd, 16) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.starts_with("name=")) {
            ::prctl(PR_SET_NAME, argument.c_str() + 5, 0, 0, 0);
            continue;
        }
        if (argument == "reuse") {
            reuse = true;
            continue;
        }
        const std::size_t colon = argument.find(':');
        const std::string kind = argument.substr(0, colon);
        if (colon == std::string::npos || (kind != "udp4" && kind != "udp6" && kind != "tcp4" && kind != "tcp6")) {
            std::fprintf(stderr, "socket_holder: bad argument %s\n", argv[i]);
            return 2;
        }
        const std::size_t at = argument.find('@');
        const std::string ports = argument.substr(colon + 1, at == std::string::npos ? at : at - colon - 1);
        const std::string address = at == std::string::npos ? std::string() : argument.substr(at + 1);
        if (!address.empty() && kind != "udp4" && kind != "tcp4") {
            std::fprintf(stderr, "socket_holder: only IPv4 sockets take an address: %s\n", argv[i]);
            return 2;
        }
        const unsigned first = static_cast<unsigned>(std::strtoul(ports.c_str(), nullptr, 10));
        const std::size_t dash = ports.find('-');
        const unsigned last = dash == std::string::npos
                                  ? first
                                  : static_cast<unsigned>(std::strtoul(ports.c_str() + dash + 1, nullptr, 10));
        for (unsigned port = first; port <= last && port <= 65535; ++port)
            if (!open(kind, port, address)) {
                std::fprintf(stderr, "socket_holder: cannot open %s:%u: %s\n", kind.c_str(), port,
                             std::strerror(errno));
                return 1;
            }
    }
    std::puts("ready");
    std::fflush(stdout);
    for (;;)
        ::pause();
}

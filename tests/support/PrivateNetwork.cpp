#include "PrivateNetwork.h"

#include "Program.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace testing_support {
namespace {

bool writeProcFile(const char* path, const std::string& content)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    ::close(fd);
    return ok;
}

// As an ordinary user, a user namespace in which we are root grants the right to make the others.
std::string unshareAs(int flags)
{
    if (::geteuid() == 0)
        return ::unshare(flags) == 0 ? std::string() : std::string("unshare: ") + std::strerror(errno);
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | flags) != 0)
        return std::string("unshare with a user namespace: ") + std::strerror(errno);
    writeProcFile("/proc/self/setgroups", "deny");
    if (!writeProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
        !writeProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n"))
        return "cannot map the user into the new user namespace";
    return {};
}

std::string runIp(const std::vector<std::string>& args)
{
    for (const char* ip : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip"}) {
        if (::access(ip, X_OK) != 0)
            continue;
        const ProgramResult result = runProgram(ip, args);
        if (result.exitStatus != 0)
            return "ip failed: " + result.err;
        return {};
    }
    return "the ip program (iproute2) is missing";
}

} // namespace

std::string enterPrivateNetwork()
{
    if (std::string why = unshareAs(CLONE_NEWNET); !why.empty())
        return why;
    if (std::string why = runIp({"link", "set", "lo", "up"}); !why.empty())
        return why;
    return runIp({"route", "add", "255.255.255.255/32", "dev", "lo", "src", "127.0.0.1"});
}

std::string addNetworkCard(const std::vector<std::string>& addresses)
{
    // A veth pair, since it needs no hardware; the peer stays down, like a cable to nowhere.
    if (std::string why = runIp({"link", "add", "eth0", "type", "veth", "peer", "name", "eth0-peer"}); !why.empty())
        return why;
    for (const std::string& address : addresses)
        if (std::string why = runIp({"address", "add", address, "dev", "eth0"}); !why.empty())
            return why;
    return runIp({"link", "set", "eth0", "up"});
}

std::string enterPrivateMounts()
{
    if (std::string why = unshareAs(CLONE_NEWNS); !why.empty())
        return why;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("cannot make the mounts private: ") + std::strerror(errno);
    return {};
}

} // namespace testing_support

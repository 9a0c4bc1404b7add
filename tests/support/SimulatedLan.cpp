#include "SimulatedLan.h"

#include "PrivateNetwork.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace testing_support {
namespace {

constexpr const char* kBridge = "zavlan";

std::string ipProgram()
{
    for (const char* ip : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip"})
        if (::access(ip, X_OK) == 0)
            return ip;
    return {};
}

std::string runIp(const std::vector<std::string>& args)
{
    const std::string ip = ipProgram();
    if (ip.empty())
        return "the ip program (iproute2) is missing";
    const ProgramResult result = runProgram(ip, args, {}, std::chrono::seconds(10));
    if (result.exitStatus != 0) {
        std::string command = "ip";
        for (const auto& arg : args)
            command += " " + arg;
        return command + " failed: " + result.err;
    }
    return {};
}

int currentNamespace()
{
    return ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
}

std::string errnoText(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

// Puts the calling thread into `target` for its lifetime, then back into `home`.
class ThreadIn {
public:
    ThreadIn(int target, int home) : home_(home) { entered_ = ::setns(target, CLONE_NEWNET) == 0; }
    ~ThreadIn()
    {
        if (entered_ && ::setns(home_, CLONE_NEWNET) != 0)
            std::abort(); // a thread left on a PC would run the rest of the test there
    }
    ThreadIn(const ThreadIn&) = delete;
    ThreadIn& operator=(const ThreadIn&) = delete;
    bool entered() const { return entered_; }

private:
    int home_;
    bool entered_ = false;
};

} // namespace

SimulatedLan::SimulatedLan(int pcCount)
{
    error_ = build(pcCount);
}

SimulatedLan::~SimulatedLan()
{
    for (const int pc : pcs_)
        ::close(pc);
    if (bridgeRoom_ >= 0)
        ::close(bridgeRoom_);
}

std::string SimulatedLan::address(int pc)
{
    return "10.77.0." + std::to_string(pc);
}

std::string SimulatedLan::build(int pcCount)
{
    if (pcCount < 1 || pcCount > 200)
        return "between 1 and 200 PCs";
    // The LAN is only ever built in a namespace made here and now, never in one that might be joined
    // to the real network.
    if (std::string why = enterPrivateNetwork(); !why.empty())
        return why;
    bridgeRoom_ = currentNamespace();
    if (bridgeRoom_ < 0)
        return errnoText("cannot open this namespace");
    if (std::string why = runIp({"link", "add", kBridge, "type", "bridge"}); !why.empty())
        return why;
    if (std::string why = runIp({"link", "set", kBridge, "up"}); !why.empty())
        return why;
    for (int pc = 1; pc <= pcCount; ++pc)
        if (std::string why = addPc(pc); !why.empty())
            return "PC " + std::to_string(pc) + ": " + why;
    return {};
}

std::string SimulatedLan::addPc(int pc)
{
    if (::unshare(CLONE_NEWNET) != 0)
        return errnoText("unshare");
    const int own = currentNamespace();
    const bool back = ::setns(bridgeRoom_, CLONE_NEWNET) == 0;
    if (own < 0 || !back) {
        if (own >= 0)
            ::close(own);
        if (!back)
            std::abort(); // the thread would stay on the new PC
        return errnoText("cannot open the new namespace");
    }
    pcs_.push_back(own);

    // The ip program reaches the PC's namespace through our descriptor of it.
    const std::string port = "lan" + std::to_string(pc);
    const std::string pcNamespace = "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(own);
    for (const std::vector<std::string>& step :
         {std::vector<std::string>{"link", "add", port, "type", "veth", "peer", "name", "eth0", "netns", pcNamespace},
          std::vector<std::string>{"link", "set", port, "master", kBridge, "up"}})
        if (std::string why = runIp(step); !why.empty())
            return why;

    const ThreadIn inside(own, bridgeRoom_);
    if (!inside.entered())
        return errnoText("setns");
    for (const std::vector<std::string>& step : {
             std::vector<std::string>{"link", "set", "lo", "up"},
             std::vector<std::string>{"address", "add", address(pc) + "/24", "dev", "eth0"},
             std::vector<std::string>{"link", "set", "eth0", "up"},
             std::vector<std::string>{"route", "add", "255.255.255.255/32", "dev", "eth0"},
         })
        if (std::string why = runIp(step); !why.empty())
            return why;
    return {};
}

void SimulatedLan::onPc(int pc, const std::function<void()>& body)
{
    if (pc < 1 || pc > size()) {
        ADD_FAILURE() << "there is no PC " << pc;
        return;
    }
    const ThreadIn inside(pcs_[static_cast<std::size_t>(pc - 1)], bridgeRoom_);
    if (!inside.entered()) {
        ADD_FAILURE() << errnoText("cannot enter PC " + std::to_string(pc));
        return;
    }
    body();
}

std::unique_ptr<ChildProgram> SimulatedLan::start(int pc, const std::filesystem::path& program,
                                                  const std::vector<std::string>& args, const ProgramOptions& options)
{
    std::unique_ptr<ChildProgram> child;
    onPc(pc, [&] { child = std::make_unique<ChildProgram>(program, args, options); });
    return child;
}

ProgramResult SimulatedLan::run(int pc, const std::filesystem::path& program, const std::vector<std::string>& args,
                                const ProgramOptions& options, std::chrono::milliseconds timeout)
{
    std::unique_ptr<ChildProgram> child = start(pc, program, args, options);
    if (!child) {
        ProgramResult none;
        none.err = "there is no PC " + std::to_string(pc);
        return none;
    }
    return child->wait(timeout);
}

} // namespace testing_support

// Several "PCs" on one Ethernet segment, for network tests that need more than one PC: a hub here,
// applications there. Everything lives in network namespaces that the test process makes for
// itself and that vanish with it; no name is registered under /run/netns and nothing routes out.
//
// The layout: the test's own namespace (fresh, made by the constructor) holds a bridge and nothing
// else. Each PC N is a namespace of its own with loopback and "eth0" at 10.77.0.N/24, the other end
// of its veth pair ("lanN") being a port of the bridge. Each PC routes 255.255.255.255 to its eth0,
// as a PC with one network card does; without that route an unbound socket's send to the default
// broadcast address fails with "network unreachable". A broadcast from one PC reaches every PC,
// the sender's own included.
#pragma once

#include "Program.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

class SimulatedLan {
public:
    // Enters a fresh private network namespace and builds PCs 1..pcCount in it. Call it before
    // starting threads. On failure error() says why, and the test skips.
    explicit SimulatedLan(int pcCount);
    ~SimulatedLan();
    SimulatedLan(const SimulatedLan&) = delete;
    SimulatedLan& operator=(const SimulatedLan&) = delete;

    const std::string& error() const { return error_; }
    int size() const { return static_cast<int>(pcs_.size()); }
    // "10.77.0.N", the address of PC N.
    static std::string address(int pc);

    // Starts a program on PC `pc` (1 to size()); it is killed when the object goes.
    std::unique_ptr<ChildProgram> start(int pc, const std::filesystem::path& program,
                                        const std::vector<std::string>& args, const ProgramOptions& options = {});
    // Runs a program on PC `pc` to its end.
    ProgramResult run(int pc, const std::filesystem::path& program, const std::vector<std::string>& args,
                      const ProgramOptions& options = {}, std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // Runs `body` with the calling thread on PC `pc`: the sockets it opens are that PC's.
    void onPc(int pc, const std::function<void()>& body);

private:
    std::string build(int pcCount);
    std::string addPc(int pc);

    int bridgeRoom_ = -1;  // the namespace that holds the bridge, where the thread returns
    std::vector<int> pcs_; // one namespace per PC, held open by these descriptors
    std::string error_;
};

} // namespace testing_support

// In a test body or SetUp, after the LAN was made: skips the test when it could not be built.
#define SONDRIK_REQUIRE_SIMULATED_LAN(lan)                                                                             \
    do {                                                                                                               \
        if (!(lan).error().empty())                                                                                    \
            GTEST_SKIP() << "no simulated LAN: " << (lan).error();                                                     \
    } while (false)

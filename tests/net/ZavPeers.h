// What the Firewall and Application scan tests meet on a network: each test in a private network
// namespace of its own, a registry store of its own, and the fake hub and fake applications
// started as children that say when they are ready.
#pragma once

#include "platform/RunProgress.h"
#include "report/CheckBox.h"
#include "report/ReportEntry.h"

#include "CaseName.h"
#include "OwnSockets.h"
#include "PlatformDoubles.h"
#include "PrivateNetwork.h"
#include "Program.h"
#include "TempDir.h"
#include "ZavStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zav_peers {

inline const std::filesystem::path kFakeHub = SONDRIK_FAKE_HUB;
inline const std::filesystem::path kFakeApp = SONDRIK_FAKE_APP;

// The receive port a transport takes in a fresh namespace, where every port is free.
inline constexpr int kOurPort = 50000;

// Findings are lists of entries; a scenario's are joined from pieces.
using Entries = std::vector<report::ReportEntry>;
inline Entries operator+(Entries a, const Entries& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// From the moment `peer` prints a line that starts with `cue`, our receive socket on `port` fails (it
// is shut down for reading: it takes no datagram any more and polls readable for ever) and the
// system refuses this process every new socket with EMFILE, as when it has run out of descriptors:
// the transport re-opens, cannot create its sockets, and gives up.
//
// The refusal is a seccomp filter on socket(2) for every thread of the process, not a lowered
// descriptor limit: the sanitizers' type checks open a pipe whenever a check misses their cache,
// and with no descriptor to be had they would report a sound object as a bad one. A filter cannot
// be lifted, so new sockets stay refused until the test's process ends.
class SocketFailsAfterCue {
public:
    SocketFailsAfterCue(testing_support::ChildProgram& peer, std::string cue, std::uint16_t port)
    {
        watcher_ = std::thread([this, &peer, cue, port] {
            using namespace std::chrono_literals;
            while (const std::optional<std::string> line = peer.readLine(30s)) {
                if (line->starts_with(cue)) {
                    // Found while sockets may still be made.
                    const int socket = testing_support::ownUdpSocket(port);
                    refused_ = refuseNewSockets();
                    // An unconnected socket says ENOTCONN, and shuts down all the same.
                    failed_ = socket >= 0 && (::shutdown(socket, SHUT_RD) == 0 || errno == ENOTCONN);
                    break;
                }
            }
        });
    }
    ~SocketFailsAfterCue() { watcher_.join(); }
    SocketFailsAfterCue(const SocketFailsAfterCue&) = delete;
    SocketFailsAfterCue& operator=(const SocketFailsAfterCue&) = delete;

    // Whether the cue came, new sockets were refused and the socket failed.
    bool happened() const { return refused_ && failed_; }

private:
    // socket(2) fails with EMFILE in every thread from now on; everything else is allowed.
    static bool refuseNewSockets()
    {
        sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_socket, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EMFILE & SECCOMP_RET_DATA)),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
        return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
               ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &program) == 0;
    }

    std::atomic<bool> refused_ = false;
    std::atomic<bool> failed_ = false;
    std::thread watcher_;
};

// Runs `body` in a forked child, as expectPassesInChild does, and holds that child still (SIGSTOP)
// from the moment `peer` prints a line starting with `stopCue` until it prints one starting with
// `continueCue` (SIGCONT): what the network sends meanwhile queues up in the child's sockets.
inline void expectPassesHeldStill(const std::function<void()>& body, testing_support::ChildProgram& peer,
                                  std::string_view stopCue, std::string_view continueCue)
{
    using namespace std::chrono_literals;
    std::fflush(nullptr); // or the child would print the parent's buffered output again
    const pid_t child = ::fork();
    ASSERT_GE(child, 0) << "fork failed";
    if (child == 0) {
        body();
        std::fflush(nullptr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    const auto waitFor = [&](std::string_view cue) {
        while (const std::optional<std::string> line = peer.readLine(30s))
            if (line->starts_with(cue))
                return true;
        return false;
    };
    int status = 0;
    bool held = false;
    if (waitFor(stopCue) && ::kill(child, SIGSTOP) == 0 && ::waitpid(child, &status, WUNTRACED) == child &&
        WIFSTOPPED(status)) {
        held = true;
        EXPECT_TRUE(waitFor(continueCue)) << "no " << continueCue;
    }
    ::kill(child, SIGCONT);
    EXPECT_TRUE(held) << "the child was not held still at " << stopCue;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the part run in a child process failed (its failures are printed above)";
}

class ZavNetwork : public ::testing::Test {
protected:
    void SetUp() override
    {
        SONDRIK_REQUIRE_PRIVATE_NETWORK();
        testing_support::writeZavStore(store, {});
    }

    // The store's SOFTWARE\Zav values, as .reg lines.
    void settings(const std::vector<std::string>& valueLines) { testing_support::writeZavStore(store, valueLines); }

    // Starts a fake and waits until it says it is ready (bound, and announced when it announces).
    testing_support::ChildProgram& start(const std::filesystem::path& program, const std::vector<std::string>& args)
    {
        peers_.push_back(std::make_unique<testing_support::ChildProgram>(program, args));
        using namespace std::chrono_literals;
        EXPECT_EQ(peers_.back()->readLine(10s), std::optional<std::string>("ready")) << program << " did not start";
        return *peers_.back();
    }
    testing_support::ChildProgram& startHub() { return start(kFakeHub, {"quiet"}); }
    testing_support::ChildProgram& startApp(const std::vector<std::string>& args) { return start(kFakeApp, args); }

    testing_support::TempDir dir;
    std::filesystem::path store = dir / "registry.reg";
    testing_support::TestServices services{store};
    report::FixedCheckBox box{true};

private:
    std::vector<std::unique_ptr<testing_support::ChildProgram>> peers_;
};

} // namespace zav_peers

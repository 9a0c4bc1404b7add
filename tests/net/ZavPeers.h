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
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/socket.h>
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
// is shut down for reading: it takes no datagram any more and polls readable for ever) and this
// process may open no new descriptor: the transport re-opens and cannot create its sockets, and
// gives up. The limit is back when the object goes. The watching thread ends only after that: the
// sanitizers' type checks at its end need a descriptor of their own.
//
// The sanitizers check the first call of each kind with a pipe of their own, which finds no
// descriptor below the limit and reads as a bad object. The transport's re-open pause, told to the
// run's `progress`, may come first after the cue; so it is told here once before.
class SocketFailsAfterCue {
public:
    SocketFailsAfterCue(testing_support::ChildProgram& peer, std::string cue, std::uint16_t port,
                        platform::RunProgress& progress)
    {
        {
            const platform::ReportedWait warmUp(progress, platform::WaitKind::Retry, std::chrono::milliseconds(0));
        }
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        watcher_ = std::thread([this, &peer, cue, port] {
            using namespace std::chrono_literals;
            while (const std::optional<std::string> line = peer.readLine(30s)) {
                if (line->starts_with(cue)) {
                    // Found while a descriptor is to be had for the look-up.
                    const int socket = testing_support::ownUdpSocket(port);
                    // Standard input, output and error hold 0 to 2, so nothing new fits under 3,
                    // while a poll on one or two descriptors, as waits make, still may.
                    const rlimit none{3, saved_.rlim_max};
                    lowered_ = ::setrlimit(RLIMIT_NOFILE, &none) == 0;
                    // An unconnected socket says ENOTCONN, and shuts down all the same.
                    failed_ = socket >= 0 && (::shutdown(socket, SHUT_RD) == 0 || errno == ENOTCONN);
                    break;
                }
            }
            restored_.wait(false); // a plain futex: nothing here may need a descriptor
        });
    }
    ~SocketFailsAfterCue()
    {
        ::setrlimit(RLIMIT_NOFILE, &saved_);
        restored_ = true;
        restored_.notify_one();
        watcher_.join();
    }
    SocketFailsAfterCue(const SocketFailsAfterCue&) = delete;
    SocketFailsAfterCue& operator=(const SocketFailsAfterCue&) = delete;

    // Whether the cue came, the limit went down and the socket failed.
    bool happened() const { return lowered_ && failed_; }

private:
    rlimit saved_{};
    std::atomic<bool> lowered_ = false;
    std::atomic<bool> failed_ = false;
    std::atomic<bool> restored_ = false;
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

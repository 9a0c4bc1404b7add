// What the Firewall and Application scan tests meet on a network: each test in a private network
// namespace of its own, a registry store of its own, and the fake hub and fake applications
// started as children that say when they are ready.
#pragma once

#include "report/CheckBox.h"
#include "platform/RunProgress.h"
#include "report/ReportEntry.h"

#include "CaseName.h"
#include "PlatformDoubles.h"
#include "PrivateNetwork.h"
#include "Program.h"
#include "TempDir.h"
#include "ZavStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace zav_peers {

inline const std::filesystem::path kFakeHub = SONDRIK_FAKE_HUB;
inline const std::filesystem::path kFakeApp = SONDRIK_FAKE_APP;

// The receive port a transport takes in a fresh namespace, where every port is free.
inline constexpr int kOurPort = 50000;

// Findings are lists of entries; a scenario's are joined from pieces.
using Entries = std::vector<ReportEntry>;
inline Entries operator+(Entries a, const Entries& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Leaves this process no new descriptor to open from the moment `peer` prints a line that starts with
// `cue`: a transport that re-opens then cannot create its sockets, and gives up. The limit is back
// when the object goes. The watching thread ends only after that: the sanitizers' type checks at
// its end need a descriptor of their own.
//
// The sanitizers check the first call of each kind with a pipe of their own, which finds no
// descriptor below the limit and reads as a bad object. The transport's re-open pause, told to the
// run's `progress`, may come first after the cue; so it is told here once before.
class NoSocketsAfterCue {
public:
    NoSocketsAfterCue(testing_support::ChildProgram& peer, std::string cue, platform::RunProgress& progress)
    {
        { const platform::ReportedWait warmUp(progress, platform::WaitKind::Retry, std::chrono::milliseconds(0)); }
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        watcher_ = std::thread([this, &peer, cue] {
            using namespace std::chrono_literals;
            while (const std::optional<std::string> line = peer.readLine(30s)) {
                if (line->starts_with(cue)) {
                    // Standard input, output and error hold 0 to 2, so nothing new fits under 3,
                    // while a poll on one or two descriptors, as waits make, still may.
                    const rlimit none{3, saved_.rlim_max};
                    lowered_ = ::setrlimit(RLIMIT_NOFILE, &none) == 0;
                    break;
                }
            }
            restored_.wait(false); // a plain futex: nothing here may need a descriptor
        });
    }
    ~NoSocketsAfterCue()
    {
        ::setrlimit(RLIMIT_NOFILE, &saved_);
        restored_ = true;
        restored_.notify_one();
        watcher_.join();
    }
    NoSocketsAfterCue(const NoSocketsAfterCue&) = delete;
    NoSocketsAfterCue& operator=(const NoSocketsAfterCue&) = delete;

    // Whether the cue came and the limit went down.
    bool lowered() const { return lowered_; }

private:
    rlimit saved_{};
    std::atomic<bool> lowered_ = false;
    std::atomic<bool> restored_ = false;
    std::thread watcher_;
};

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
        EXPECT_EQ(peers_.back()->readLine(10s), std::optional<std::string>("ready"))
            << program << " did not start";
        return *peers_.back();
    }
    testing_support::ChildProgram& startHub() { return start(kFakeHub, {"quiet"}); }
    testing_support::ChildProgram& startApp(const std::vector<std::string>& args) { return start(kFakeApp, args); }

    testing_support::TempDir dir;
    std::filesystem::path store = dir / "registry.reg";
    testing_support::TestServices services{store};
    FixedCheckBox box{true};

private:
    std::vector<std::unique_ptr<testing_support::ChildProgram>> peers_;
};

} // namespace zav_peers

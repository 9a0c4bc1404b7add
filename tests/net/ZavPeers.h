// What the Firewall and Application scan tests meet on a network: each test in a private network
// namespace of its own, a registry store of its own, and the fake hub and fake applications
// started as children that say when they are ready.
#pragma once

#include "report/CheckBox.h"
#include "report/ReportEntry.h"

#include "PlatformDoubles.h"
#include "PrivateNetwork.h"
#include "Program.h"
#include "TempDir.h"
#include "ZavStore.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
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

// A readable test name from a case's description.
inline std::string testName(const std::string& description)
{
    std::string name;
    for (const char c : description)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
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

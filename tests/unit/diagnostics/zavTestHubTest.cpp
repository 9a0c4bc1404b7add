// The Hub test on the paths that end before its probe: with a socket it binds, it is tested in
// private network namespaces (tests/net/HubTest.cpp).
#include "diagnostics/zavTestHub.h"
#include "report/CheckBox.h"

#include "ExpectedEntries.h"
#include "PlatformDoubles.h"
#include "TempDir.h"
#include "ZavStore.h"

#include <gtest/gtest.h>

using diagnostics::zavTestHub;
using report::FixedCheckBox;
using report::ReportEntry;

namespace {

using namespace expected;
using Entries = std::vector<ReportEntry>;

class HubTest : public ::testing::Test {
protected:
    testing_support::TempDir dir;
    testing_support::TestServices platform{dir / "registry.reg"};
    FixedCheckBox box{true};
    zavTestHub test{box, platform.services(), (dir / "no-lister").string()};
};

TEST_F(HubTest, UnselectedAddsNothingAndTouchesNothing)
{
    box.setChecked(false);
    EXPECT_FALSE(test.run());
    EXPECT_TRUE(test.entries().empty());
    EXPECT_EQ(platform.sockets.startups(), 0);
    EXPECT_TRUE(test.localAddresses().empty());
}

struct SocketLibraryCase {
    const char* description;
    std::optional<std::uint16_t> granted;
    int cleanups;
};

void PrintTo(const SocketLibraryCase& c, std::ostream* os)
{
    *os << c.description;
}

class HubSocketLibrary : public HubTest, public ::testing::WithParamInterface<SocketLibraryCase> {};

// The settings test reports these faults; the hub test only stops the run, after its heading.
TEST_P(HubSocketLibrary, FaultStopsTheRunAfterHeadingAndLink)
{
    const SocketLibraryCase& c = GetParam();
    platform.sockets.grant(c.granted);
    EXPECT_TRUE(test.run());
    EXPECT_EQ(test.entries(), (Entries{heading(162), link(147, ".\\hub.html")}));
    EXPECT_EQ(platform.sockets.lastRequested(), 0x0202);
    EXPECT_EQ(platform.sockets.cleanups(), c.cleanups);
    EXPECT_TRUE(test.localAddresses().empty()) << "nothing after the socket library is done";
}

INSTANTIATE_TEST_SUITE_P(Cases, HubSocketLibrary,
                         ::testing::Values(SocketLibraryCase{"missing", std::nullopt, 0},
                                           SocketLibraryCase{"version 2.1", platform::socketVersion(2, 1), 1},
                                           SocketLibraryCase{"version 1.1", platform::socketVersion(1, 1), 1}));

} // namespace

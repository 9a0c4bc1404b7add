// The words that both front ends show while a run waits.
#include "app/runner/ProgressText.h"

#include "CaseName.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

using app::testingText;
using app::waitText;

namespace {

using namespace std::chrono_literals;
using platform::WaitKind;

struct WaitCase {
    const char* name;
    WaitKind kind;
    std::chrono::milliseconds left;
    const char* text;
};

void PrintTo(const WaitCase& c, std::ostream* os)
{
    *os << c.name;
}

class WaitText : public ::testing::TestWithParam<WaitCase> {};

// The count is in whole seconds, rounded up: a 5 s wait reads 5 until a full second has passed,
// and 0 only once the time is up.
TEST_P(WaitText, SaysWhatTheRunWaitsForAndTheSecondsLeft)
{
    const WaitCase& c = GetParam();
    EXPECT_EQ(waitText(c.kind, c.left), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WaitText,
    ::testing::Values(WaitCase{"reply, the whole wait", WaitKind::Reply, 5000ms, "Waiting for replies, 5 s left"},
                      WaitCase{"reply, 1 ms gone", WaitKind::Reply, 4999ms, "Waiting for replies, 5 s left"},
                      WaitCase{"reply, one second gone", WaitKind::Reply, 4000ms, "Waiting for replies, 4 s left"},
                      WaitCase{"reply, last millisecond", WaitKind::Reply, 1ms, "Waiting for replies, 1 s left"},
                      WaitCase{"reply, over", WaitKind::Reply, 0ms, "Waiting for replies, 0 s left"},
                      WaitCase{"reply, late", WaitKind::Reply, -250ms, "Waiting for replies, 0 s left"},
                      WaitCase{"retry pause", WaitKind::Retry, 5000ms, "Network connection failed; retrying in 5 s"},
                      WaitCase{"helper", WaitKind::Helper, 2500ms, "Listing the ports in use, 3 s left"},
                      WaitCase{"a long wait", WaitKind::Reply, 60000ms, "Waiting for replies, 60 s left"}),
    [](const auto& param) { return testing_support::testNameOf(param.param.name); });

TEST(TestingText, NamesTheTest)
{
    EXPECT_EQ(testingText("Scan for Zav Applications"), "Testing: Scan for Zav Applications");
}

} // namespace

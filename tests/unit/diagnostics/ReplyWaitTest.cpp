// The wait for answers, against a transport that plays a script on a clock of the test's: how long
// each receive may wait, which datagrams end or restart a window, the cap, a cancelled run and a
// transport that closed. The same wait on real sockets: tests/net/FirewallTest.cpp, ScanTest.cpp.
#include "diagnostics/ReplyWait.h"
#include "platform/CancelSignal.h"
#include "zav/zavMsg.h"

#include "CaseName.h"
#include "PlatformDoubles.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <deque>
#include <ostream>
#include <string>
#include <vector>

using diagnostics::ReplyWait;
using diagnostics::WaitLimits;

namespace {

using namespace std::chrono_literals;
using zav::ReceiveStatus;
using End = ReplyWait::End;
using Clock = ReplyWait::Clock;

// The run's services, of which the wait takes the cancel signal alone; no store file is read.
const char* const kNoStore = "no-store.reg";

// One receive call as the transport plays it: after `after` of the wait it gives `status` (a
// message for Received). TimedOut always takes the whole time it was given.
struct Step {
    ReceiveStatus status;
    std::chrono::milliseconds after{0};
    bool closes = false; // the transport is closed afterwards (a re-open that gave up)
};

class ScriptedTransport final : public zav::zavComms {
public:
    ScriptedTransport(std::deque<Step> script, Clock::time_point& clock) : script_(std::move(script)), clock_(clock)
    {
        isOpen = true;
    }

    bool send(zav::zavMsg&) override { return true; }
    void sendHeartbeat(std::string_view, int, std::string_view, bool, bool) override {}

    zav::Ref<zav::zavMsg> receive(int wakeEvent, int milliseconds) override
    {
        asked.push_back(milliseconds);
        wakeHandles.push_back(wakeEvent);
        if (script_.empty()) {
            // A wait that would go on for ever fails the test instead of hanging it.
            ADD_FAILURE() << "received more often than the script plays";
            lastReceive = ReceiveStatus::Woken;
            return {};
        }
        const Step step = script_.front();
        script_.pop_front();
        EXPECT_LE(step.after.count(), milliseconds) << "a datagram after the wait had ended";
        clock_ += step.status == ReceiveStatus::TimedOut ? std::chrono::milliseconds(milliseconds) : step.after;
        lastReceive = step.status;
        if (step.closes)
            isOpen = false;
        if (step.status != ReceiveStatus::Received)
            return {};
        return zav::createMessage("zav-stat", "zib-other.two", "*", "hbeat", "app");
    }

    std::vector<int> asked; // the time each receive was given, in milliseconds
    std::vector<int> wakeHandles;

private:
    std::deque<Step> script_;
    Clock::time_point& clock_;
};

struct WaitCase {
    std::string description;
    WaitLimits limits;
    std::deque<Step> script;
    int messages;           // given before the end
    std::vector<int> asked; // milliseconds each receive was given
    End end;
    std::chrono::milliseconds endsAt; // on the test's clock, from the start
};

void PrintTo(const WaitCase& c, std::ostream* os)
{
    *os << c.description;
}

constexpr WaitLimits kLimits{5000ms, 15000ms};

class ReplyWaitCases : public ::testing::TestWithParam<WaitCase> {};

TEST_P(ReplyWaitCases, GivesTheMessagesAndEndsAsTheWindowsAndTheCapSay)
{
    const WaitCase& c = GetParam();
    const Clock::time_point start{};
    Clock::time_point clock = start;
    ScriptedTransport transport(c.script, clock);
    testing_support::TestServices run(kNoStore);
    platform::CancelSignal& cancel = run.cancel;
    ReplyWait wait(transport, run.services(), c.limits, [&] { return clock; });

    int messages = 0;
    while (wait.next())
        ++messages;
    EXPECT_EQ(messages, c.messages);
    EXPECT_EQ(wait.end(), c.end);
    EXPECT_EQ(transport.asked, c.asked);
    EXPECT_EQ(clock - start, c.endsAt);
    for (const int handle : transport.wakeHandles)
        EXPECT_EQ(handle, cancel.waitHandle().wakeEvent()) << "a cancelled run must end the wait";
    EXPECT_FALSE(wait.next()) << "an ended wait stays ended";
    EXPECT_EQ(transport.asked.size(), c.asked.size()) << "and receives nothing more";
}

INSTANTIATE_TEST_SUITE_P(
    Diagnostics, ReplyWaitCases,
    ::testing::Values(
        WaitCase{"nothing comes: one window", kLimits, {{ReceiveStatus::TimedOut}}, 0, {5000}, End::Quiet, 5000ms},
        WaitCase{"a message starts a new window of its own",
                 kLimits,
                 {{ReceiveStatus::Received, 2000ms}, {ReceiveStatus::TimedOut}},
                 1,
                 {5000, 5000},
                 End::Quiet,
                 7000ms},
        WaitCase{"a filtered datagram neither ends nor extends the window",
                 kLimits,
                 {{ReceiveStatus::Filtered, 2000ms}, {ReceiveStatus::TimedOut}},
                 0,
                 {5000, 3000},
                 End::Quiet,
                 5000ms},
        WaitCase{"nor does text that is no Zav message",
                 kLimits,
                 {{ReceiveStatus::NotAMessage, 1000ms},
                  {ReceiveStatus::NotAMessage, 1500ms},
                  {ReceiveStatus::Received, 500ms},
                  {ReceiveStatus::TimedOut}},
                 1,
                 {5000, 4000, 2500, 5000},
                 End::Quiet,
                 8000ms},
        WaitCase{"nor a datagram too long to read",
                 kLimits,
                 {{ReceiveStatus::TooLong, 4000ms}, {ReceiveStatus::TimedOut}},
                 0,
                 {5000, 1000},
                 End::Quiet,
                 5000ms},
        WaitCase{"nor a socket that failed while the transport re-opened",
                 kLimits,
                 {{ReceiveStatus::ReadFailed, 4000ms}, {ReceiveStatus::TimedOut}},
                 0,
                 {5000, 1000},
                 End::Quiet,
                 5000ms},
        // Asked again, a wait that cannot wait fails again at once: the script would run dry.
        WaitCase{"a wait that fails ends the window at once, without asking again",
                 kLimits,
                 {{ReceiveStatus::Received, 1000ms}, {ReceiveStatus::WaitFailed, 0ms}},
                 1,
                 {5000, 5000},
                 End::Quiet,
                 1000ms},
        WaitCase{"stray datagrams up to the window's very end",
                 kLimits,
                 {{ReceiveStatus::Filtered, 4999ms}, {ReceiveStatus::NotAMessage, 1ms}},
                 0,
                 {5000, 1},
                 End::Quiet,
                 5000ms},
        WaitCase{"messages that keep coming end at the cap",
                 kLimits,
                 {{ReceiveStatus::Received, 4000ms},
                  {ReceiveStatus::Received, 4000ms},
                  {ReceiveStatus::Received, 4000ms},
                  {ReceiveStatus::TimedOut}},
                 3,
                 {5000, 5000, 5000, 3000},
                 End::CapReached,
                 15000ms},
        WaitCase{"a message at the cap's last moment is given, then the wait ends",
                 WaitLimits{5000ms, 6000ms},
                 {{ReceiveStatus::Received, 3000ms}, {ReceiveStatus::Received, 3000ms}},
                 2,
                 {5000, 3000},
                 End::CapReached,
                 6000ms},
        WaitCase{"a cap shorter than a window cuts the first wait short",
                 WaitLimits{5000ms, 2000ms},
                 {{ReceiveStatus::TimedOut}},
                 0,
                 {2000},
                 End::CapReached,
                 2000ms},
        WaitCase{"the wake descriptor ends the wait",
                 kLimits,
                 {{ReceiveStatus::Received, 100ms}, {ReceiveStatus::Woken, 200ms}},
                 1,
                 {5000, 5000},
                 End::Cancelled,
                 300ms},
        WaitCase{"a re-open that gave up ends it",
                 kLimits,
                 {{ReceiveStatus::ReadFailed, 100ms, true}},
                 0,
                 {5000},
                 End::TransportLost,
                 100ms},
        WaitCase{"so does a transport found closed",
                 kLimits,
                 {{ReceiveStatus::NotAMessage, 100ms}, {ReceiveStatus::NotOpen, 0ms}},
                 0,
                 {5000, 4900},
                 End::TransportLost,
                 100ms}),
    testing_support::nameOf<WaitCase>);

// A flood of datagrams that are read without a wait would never show the wake handle.
TEST(ReplyWait, ARaisedCancelSignalEndsItBeforeTheNextReceive)
{
    Clock::time_point clock{};
    ScriptedTransport transport({{ReceiveStatus::NotAMessage, 0ms}, {ReceiveStatus::NotAMessage, 0ms}}, clock);
    testing_support::TestServices run(kNoStore);
    platform::CancelSignal& cancel = run.cancel;
    ReplyWait wait(transport, run.services(), kLimits, [&] { return clock; });
    cancel.raise();
    EXPECT_FALSE(wait.next());
    EXPECT_EQ(wait.end(), End::Cancelled);
    EXPECT_TRUE(transport.asked.empty());
}

// The real clock moves on while a receive runs: the window left is measured again every time, and
// a wait is never cut below what the window still holds.
TEST(ReplyWait, RoundsWhatIsLeftUpToWholeMilliseconds)
{
    Clock::time_point clock{};
    ScriptedTransport transport({{ReceiveStatus::Filtered, 0ms}, {ReceiveStatus::TimedOut}}, clock);
    testing_support::TestServices run(kNoStore);
    int reads = 0;
    ReplyWait wait(transport, run.services(), kLimits, [&] {
        // The first reading starts the wait; each later one finds 0.4 ms more gone.
        return clock + std::chrono::microseconds(400) * reads++;
    });
    EXPECT_FALSE(wait.next());
    ASSERT_EQ(transport.asked.size(), 2u);
    EXPECT_EQ(transport.asked[0], 5000); // 4999.6 ms left
    EXPECT_EQ(transport.asked[1], 5000); // 4999.2 ms left, after the filtered datagram
}

} // namespace

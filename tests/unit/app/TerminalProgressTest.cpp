// The progress line of the terminal runner, on a clock the test moves: what is written to the
// terminal, byte for byte, as a run goes from test to test and through its waits.
#include "app/terminal/TerminalProgress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <thread>

using app::ProgressTicker;
using app::TerminalProgress;

namespace {

using namespace std::chrono_literals;
using platform::WaitKind;
using Clock = TerminalProgress::Clock;

// A line as drawn: back to its start, the text, erased to the end.
std::string drawn(const std::string& text)
{
    return "\r" + text + "\033[K";
}

const std::string kErased = "\r\033[K";

class TerminalProgressLine : public ::testing::Test {
protected:
    // What was written since the last call.
    std::string written()
    {
        std::string text = err.str().substr(consumed);
        consumed = err.str().size();
        return text;
    }

    void advance(std::chrono::milliseconds by) { now += by.count(); }

    std::ostringstream err;
    std::size_t consumed = 0;
    std::atomic<std::int64_t> now{1000000};
    std::atomic<int> clockReads{0};
    std::function<Clock::time_point()> clock = [this] {
        ++clockReads;
        return Clock::time_point(std::chrono::milliseconds(now.load()));
    };
};

TEST_F(TerminalProgressLine, NamesEachTestAndCountsItsWaitDownInWholeSeconds)
{
    TerminalProgress progress(err, 120, clock);
    progress.redraw();
    EXPECT_EQ(written(), "") << "nothing to say before a test starts";

    progress.testStarted("Hub");
    EXPECT_EQ(written(), drawn("Testing: Hub"));
    progress.waitStarted(WaitKind::Helper, 5000ms);
    EXPECT_EQ(written(), drawn("Testing: Hub - Listing the ports in use, 5 s left"));
    advance(999ms);
    progress.redraw();
    EXPECT_EQ(written(), "") << "the same text is not drawn again";
    advance(1ms);
    progress.redraw();
    EXPECT_EQ(written(), drawn("Testing: Hub - Listing the ports in use, 4 s left"));
    progress.waitEnded();
    EXPECT_EQ(written(), drawn("Testing: Hub"));

    progress.testStarted("Firewall");
    EXPECT_EQ(written(), drawn("Testing: Firewall"));
    progress.waitStarted(WaitKind::Retry, 5000ms);
    advance(4500ms);
    progress.redraw();
    EXPECT_EQ(written(), drawn("Testing: Firewall - Network connection failed; retrying in 5 s") +
                             drawn("Testing: Firewall - Network connection failed; retrying in 1 s"));

    progress.erase();
    EXPECT_EQ(written(), kErased);
    progress.erase();
    EXPECT_EQ(written(), "") << "nothing left to erase";
    progress.redraw();
    EXPECT_EQ(written(), drawn("Testing: Firewall - Network connection failed; retrying in 1 s"))
        << "an erased line is drawn anew";
}

// A line that wraps cannot be drawn over: it is cut short of the last column.
TEST_F(TerminalProgressLine, StaysShorterThanTheTerminalIsWide)
{
    struct Case {
        std::size_t width;
        std::size_t shown;
    };
    const std::string full = "Testing: Network Settings - Waiting for replies, 5 s left";
    ASSERT_EQ(full.size(), 57u);
    for (const Case& c : {Case{20, 19}, Case{57, 56}, Case{58, 57}, Case{0, 57} /* not known: 80 */}) {
        SCOPED_TRACE(c.width);
        std::ostringstream out;
        TerminalProgress progress(out, c.width, clock);
        progress.testStarted("Network Settings");
        progress.waitStarted(WaitKind::Reply, 5000ms);
        const std::string text = out.str();
        const std::size_t last = text.rfind('\r');
        EXPECT_EQ(text.substr(last), drawn(full.substr(0, c.shown)));
    }
}

// The ticker moves the countdown while the run's thread waits, and takes the line away at its end.
TEST_F(TerminalProgressLine, TheTickerRedrawsUntilItStopsThenErases)
{
    TerminalProgress progress(err, 80, clock);
    progress.testStarted("Hub");
    progress.waitStarted(WaitKind::Reply, 3000ms);
    {
        ProgressTicker ticker(progress, 1ms);
        advance(1000ms);
        // Two reads of the clock after the move: at least one redraw saw the new time.
        const int reads = clockReads.load();
        for (int i = 0; i < 30000 && clockReads.load() < reads + 2; ++i)
            std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(written(), drawn("Testing: Hub") + drawn("Testing: Hub - Waiting for replies, 3 s left") +
                             drawn("Testing: Hub - Waiting for replies, 2 s left") + kErased);
}

} // namespace

#include "platform/CancelSignal.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(CancelSignal, RaiseIsSeenUntilReset)
{
    platform::CancelSignal cancel;
    EXPECT_FALSE(cancel.isRaised());
    cancel.raise();
    cancel.raise();
    EXPECT_TRUE(cancel.isRaised());
    pollfd entry{static_cast<int>(cancel.waitHandle().native()), POLLIN, 0};
    EXPECT_EQ(::poll(&entry, 1, 0), 1) << "a raised signal makes its descriptor readable";
    cancel.reset();
    EXPECT_FALSE(cancel.isRaised());
}

TEST(CancelSignal, WaitEndsWhenRaisedFromAnotherThread)
{
    platform::CancelSignal cancel;
    const auto start = std::chrono::steady_clock::now();
    std::thread raiser([&cancel] {
        std::this_thread::sleep_for(50ms);
        cancel.raise();
    });
    EXPECT_TRUE(cancel.waitFor(30s));
    raiser.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

TEST(CancelSignal, WaitRunsItsFullTimeWhenNotRaised)
{
    platform::CancelSignal cancel;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(cancel.waitFor(30ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
}

} // namespace

#include "diagnostics/ReplyWait.h"

#include "platform/CancelSignal.h"
#include "platform/Services.h"

#include <algorithm>

namespace diagnostics {

ReplyWait::ReplyWait(zav::zavComms& transport, const platform::Services& services, WaitLimits limits,
                     std::function<Clock::time_point()> now)
    : transport_(transport), cancel_(services.cancel), limits_(limits), now_(std::move(now))
{
    const Clock::time_point start = now_();
    capEnd_ = start + limits_.cap;
    windowEnd_ = start + limits_.window;
}

zav::Ref<zav::zavMsg> ReplyWait::finish(End why)
{
    end_ = why;
    return {};
}

zav::Ref<zav::zavMsg> ReplyWait::next()
{
    while (end_ == End::None) {
        // A datagram that is already waiting is read without a wait, so a flood would never see
        // the wake handle: look at the signal itself.
        if (cancel_.isRaised())
            return finish(End::Cancelled);
        const Clock::time_point now = now_();
        if (now >= capEnd_)
            return finish(End::CapReached);
        if (now >= windowEnd_)
            return finish(End::Quiet);
        // Rounded up, so that the wait never ends before the window or the cap does.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(std::min(capEnd_, windowEnd_) - now);
        zav::Ref<zav::zavMsg> msg =
            transport_.receive(cancel_.waitHandle().wakeEvent(), static_cast<int>(left.count()));
        if (msg) {
            windowEnd_ = now_() + limits_.window;
            return msg;
        }
        switch (transport_.lastReceiveStatus()) {
        case zav::ReceiveStatus::Woken:
            return finish(End::Cancelled);
        case zav::ReceiveStatus::NotOpen:
            return finish(End::TransportLost);
        case zav::ReceiveStatus::ReadFailed:
            // The transport re-opened itself; a re-open that gave up leaves it closed.
            if (!transport_.opened())
                return finish(End::TransportLost);
            break;
        case zav::ReceiveStatus::WaitFailed:
            // A wait that cannot wait would fail again at once: asking again would spin until the
            // cap. The window ends as if it had passed quietly; the transport logged the reason.
            return finish(End::Quiet);
        case zav::ReceiveStatus::Received: // a message, handled above
        case zav::ReceiveStatus::TimedOut: // the clock decides, at the top
        case zav::ReceiveStatus::Filtered: // dropped: the window goes on
        case zav::ReceiveStatus::NotAMessage:
        case zav::ReceiveStatus::TooLong:
            break;
        }
    }
    return {};
}

} // namespace diagnostics

// The part of the cancel signal that is the same on every system: the deadline of waitFor over the
// system's one wait (posix/CancelSignal.cpp, win32/CancelSignal.cpp).
#include "platform/CancelSignal.h"

namespace platform {

bool CancelSignal::waitFor(std::chrono::milliseconds duration) const noexcept
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + duration;
    for (;;) {
        const auto now = Clock::now();
        if (now >= deadline)
            return isRaised();
        // Round up, so that a wait never ends a fraction of a millisecond early.
        switch (waitOnce(std::chrono::ceil<std::chrono::milliseconds>(deadline - now))) {
        case Woke::Raised:
            return true;
        case Woke::Failed:
            return isRaised();
        case Woke::TimeUp:
            break;
        }
    }
}

} // namespace platform

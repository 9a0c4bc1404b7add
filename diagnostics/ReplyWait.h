// The wait for the messages that answer what a test sent: one message at a time, each within a
// window of its own, the whole wait within a cap.
//
// A message starts a new window. A datagram the transport gives no message for (a sender that the
// ListenTo setting drops, text that is no Zav message, one too long to read) neither ends nor
// extends the window it came in: on a network with a noisy device, one stray datagram must not
// decide the test. The cap bounds the whole wait, so that a network that keeps talking cannot keep
// the run going for ever.
#pragma once

#include "zav/zavComms.h"
#include "zav/zavRef.h"

#include <chrono>
#include <functional>

namespace platform {
class CancelSignal;
struct Services;
} // namespace platform

namespace diagnostics {

struct WaitLimits {
    std::chrono::milliseconds window; // the longest wait for each message
    std::chrono::milliseconds cap;    // the longest wait in all, from its start
};

class ReplyWait {
public:
    using Clock = std::chrono::steady_clock;

    enum class End {
        None,          // not ended yet
        Quiet,         // a window passed without a message (or the system could not wait)
        CapReached,    // messages kept coming until the cap
        Cancelled,     // the run was cancelled
        TransportLost, // the transport closed: a re-open after a failed read gave up
    };

    // The wait starts now; the run's cancel signal, from its services, ends it. `now` reads the
    // clock (tests give their own).
    ReplyWait(zav::zavComms& transport, const platform::Services& services, WaitLimits limits,
              std::function<Clock::time_point()> now = &Clock::now);

    // The next message, new and the caller's; none once the wait has ended (see end()).
    zav::Ref<zav::zavMsg> next();
    End end() const noexcept { return end_; }

private:
    zav::Ref<zav::zavMsg> finish(End why);

    zav::zavComms& transport_;
    const platform::CancelSignal& cancel_;
    WaitLimits limits_;
    std::function<Clock::time_point()> now_;
    Clock::time_point capEnd_;
    Clock::time_point windowEnd_;
    End end_ = End::None;
};

} // namespace diagnostics

// The cancel signal of a test run: raised once (by a Cancel button or Ctrl+C), watched by every wait
// inside the run. A run's parts reach it through the run's services (platform/Services.h).
#pragma once

#include "platform/WaitHandle.h"

#include <chrono>
#include <memory>

namespace platform {

class CancelSignal {
public:
    // Throws StartupError when the system cannot make it (no descriptors or handles left).
    CancelSignal();
    ~CancelSignal();
    CancelSignal(const CancelSignal&) = delete;
    CancelSignal& operator=(const CancelSignal&) = delete;

    // Safe to call from a signal handler and from any thread; raising twice is harmless.
    void raise() noexcept;
    bool isRaised() const noexcept;
    // Lowers the signal again, before the next run.
    void reset() noexcept;

    // A handle that is ready while the signal is raised (a descriptor that polls readable here, an
    // event object on Windows), so that a wait on sockets or a child process can end the moment
    // the run is cancelled. It lives as long as the signal.
    WaitHandle waitHandle() const noexcept;

    // Sleeps for the given time or until the signal is raised; true when it was raised.
    bool waitFor(std::chrono::milliseconds duration) const noexcept;

private:
    // One wait of the system's for the signal, up to `left` (posix/, win32/); waitFor's deadline is
    // kept once, in CancelSignal.cpp. A wait cut short by a signal is TimeUp: the deadline decides.
    enum class Woke {
        Raised,
        TimeUp,
        Failed
    };
    Woke waitOnce(std::chrono::milliseconds left) const noexcept;

    // A pipe here; an event object on Windows.
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace platform

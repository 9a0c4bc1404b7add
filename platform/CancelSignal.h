// The cancel signal of a test run: raised once (by a Cancel button or Ctrl+C), watched by every wait inside the run.
#pragma once

#include <chrono>

namespace platform {

class CancelSignal {
public:
    // Throws StartupError when the system gives no pipe (no descriptors left).
    CancelSignal();
    ~CancelSignal();
    CancelSignal(const CancelSignal&) = delete;
    CancelSignal& operator=(const CancelSignal&) = delete;

    // Safe to call from a signal handler and from any thread; raising twice is harmless.
    void raise() noexcept;
    bool isRaised() const noexcept;
    // Lowers the signal again, before the next run.
    void reset() noexcept;

    // A descriptor that polls readable while the signal is raised, so that a wait on sockets or a
    // child process can end the moment the run is cancelled.
    int waitHandle() const noexcept { return readEnd_; }

    // Sleeps for the given time or until the signal is raised; true when it was raised.
    bool waitFor(std::chrono::milliseconds duration) const noexcept;

private:
    int readEnd_ = -1;
    int writeEnd_ = -1;
};

} // namespace platform

// Ctrl+C (SIGINT) and SIGTERM raise the run's cancel signal while this object lives. A second
// Ctrl+C ends the program the usual way, for the case where something does not watch the signal.
#pragma once

namespace platform {
class CancelSignal;
}

namespace app {

class InterruptHandler {
public:
    explicit InterruptHandler(platform::CancelSignal& cancel);
    ~InterruptHandler();
    InterruptHandler(const InterruptHandler&) = delete;
    InterruptHandler& operator=(const InterruptHandler&) = delete;
};

} // namespace app

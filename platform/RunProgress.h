// What a run is waiting for, told to the front end so that it can show the user why nothing seems to
// happen and how long it may last: the dialog's progress window and the terminal's progress line
// count each wait down. The waits themselves report here (the transport's receive and its re-open
// pauses, the launcher's wait for a helper program), so every test that uses them is covered.
// Calls come from the thread that runs the tests.
#pragma once

#include <chrono>

namespace platform {

enum class WaitKind {
    Reply,  // for a datagram on the transport's receive socket
    Retry,  // the pause before the transport tries to open again
    Helper, // for a helper program (the port lister) to end
};

class RunProgress {
public:
    virtual ~RunProgress() = default;
    // A wait of at most `limit` begins; a raised cancel signal or what it waits for ends it sooner.
    virtual void waitStarted(WaitKind kind, std::chrono::milliseconds limit) = 0;
    // The wait that began last has ended, however it ended.
    virtual void waitEnded() = 0;
};

// Tells nobody: for runs that no one watches.
RunProgress& noProgress();

// Reports one wait for as long as it lives, so that its end is told on every path.
class ReportedWait {
public:
    ReportedWait(RunProgress& progress, WaitKind kind, std::chrono::milliseconds limit) : progress_(progress)
    {
        progress_.waitStarted(kind, limit);
    }
    ~ReportedWait() { progress_.waitEnded(); }
    ReportedWait(const ReportedWait&) = delete;
    ReportedWait& operator=(const ReportedWait&) = delete;

private:
    RunProgress& progress_;
};

} // namespace platform

// Starting a helper program and waiting for its end, as a test does with the port lister. The wait
// is bounded and watches the run's cancel signal, so a helper that hangs never freezes the run.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace platform {

class CancelSignal;
class RunProgress;

struct ProcessRequest {
    std::string program;                // the program file; it is not looked up in PATH
    std::vector<std::string> arguments; // the whole argument list, the name it sees itself under first
    std::string workingDirectory;       // empty: the caller's own
    std::chrono::milliseconds timeLimit{0};
    RunProgress* progress = nullptr; // told when the wait for the program begins and ends; may be none
};

enum class ProcessEnd {
    Exited,          // it ended by itself; exitStatus holds its status
    EndedAbnormally, // it ended without an exit status: it crashed, or someone else killed it
    NotStarted,      // the program is missing, not executable, or the working directory is unusable
    TimedOut,        // it ran past the time limit and was killed
    Cancelled,       // the cancel signal was raised: it was killed, or not even started
};

struct ProcessOutcome {
    ProcessEnd end = ProcessEnd::NotStarted;
    int exitStatus = -1; // 0 to 255 when it exited, -1 otherwise
};

class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;

    // Starts the program directly (no shell) and waits for its end. It runs in a process group of
    // its own, so that on time-out or cancel everything it started is killed with it; it is reaped
    // on every path. Its standard input and output are the null device, its standard error is ours.
    virtual ProcessOutcome run(const ProcessRequest& request, const CancelSignal& cancel) = 0;
};

} // namespace platform

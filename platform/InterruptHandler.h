// Ctrl+C (SIGINT), SIGTERM and SIGHUP raise the run's cancel signal while this object lives. A
// second one ends the program the usual way, for the case where something does not watch the
// signal; on POSIX systems that end, and SIGQUIT's and SIGPIPE's, first removes the report's
// temporary file, so no hidden file is left beside it.
#pragma once

namespace platform {

class CancelSignal;

class InterruptHandler {
public:
    explicit InterruptHandler(CancelSignal& cancel);
    ~InterruptHandler();
    InterruptHandler(const InterruptHandler&) = delete;
    InterruptHandler& operator=(const InterruptHandler&) = delete;
};

} // namespace platform

#include "platform/InterruptHandler.h"

#include "platform/CancelSignal.h"
#include "platform/posix/TemporaryFileCleanup.h"

#include <atomic>
#include <csignal>

namespace platform {

namespace {

CancelSignal* gCancel = nullptr;
std::atomic<bool> gCancelled{false};

// Ctrl+C, SIGTERM and a closed terminal ask the run to stop.
constexpr int kCancelSignals[] = {SIGINT, SIGTERM, SIGHUP};
// These end the program at once, as they would by default.
constexpr int kEndSignals[] = {SIGQUIT, SIGPIPE};

// The first asks the run to stop; the second ends the program at once, as the signal would by
// default, but without leaving the report's temporary file behind.
extern "C" void onInterrupt(int signalNumber)
{
    if (gCancelled.exchange(true) || gCancel == nullptr)
        endBySignal(signalNumber);
    gCancel->raise(); // a write to a pipe: async-signal-safe
}

extern "C" void onEnd(int signalNumber)
{
    endBySignal(signalNumber);
}

void install(int signalNumber, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // Whichever of them comes second ends the program, also while the first one's handler runs.
    for (const int other : kCancelSignals)
        sigaddset(&action.sa_mask, other);
    sigaction(signalNumber, &action, nullptr);
}

} // namespace

InterruptHandler::InterruptHandler(CancelSignal& cancel)
{
    gCancel = &cancel;
    gCancelled = false;
    for (const int signalNumber : kCancelSignals)
        install(signalNumber, onInterrupt);
    for (const int signalNumber : kEndSignals)
        install(signalNumber, onEnd);
}

InterruptHandler::~InterruptHandler()
{
    for (const int signalNumber : kCancelSignals)
        install(signalNumber, SIG_DFL);
    for (const int signalNumber : kEndSignals)
        install(signalNumber, SIG_DFL);
    gCancel = nullptr;
}

} // namespace platform

#include "app/terminal/InterruptHandler.h"

#include "platform/CancelSignal.h"

#include <csignal>

namespace app {

namespace {

platform::CancelSignal* gCancel = nullptr;

// SA_RESETHAND is an unsigned constant; sa_flags is an int.
constexpr int kRunOnce = static_cast<int>(SA_RESETHAND);

extern "C" void onInterrupt(int)
{
    if (gCancel != nullptr)
        gCancel->raise(); // a write to a pipe: async-signal-safe
}

void install(int signalNumber, void (*handler)(int), int flags)
{
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, nullptr);
}

} // namespace

InterruptHandler::InterruptHandler(platform::CancelSignal& cancel)
{
    gCancel = &cancel;
    // SA_RESETHAND: the handler runs once; the next signal takes the default action.
    install(SIGINT, onInterrupt, kRunOnce);
    install(SIGTERM, onInterrupt, kRunOnce);
}

InterruptHandler::~InterruptHandler()
{
    install(SIGINT, SIG_DFL, 0);
    install(SIGTERM, SIG_DFL, 0);
    gCancel = nullptr;
}

} // namespace app

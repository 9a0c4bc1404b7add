// Ctrl+C and Ctrl+Break in the console raise the run's cancel signal (SetConsoleCtrlHandler). The
// handler runs on a thread of the system's own, which may set the signal's event. A second one
// ends the program the usual way.
#include "app/terminal/InterruptHandler.h"

#include "platform/CancelSignal.h"

#include <windows.h>

#include <atomic>

namespace app {

namespace {

std::atomic<platform::CancelSignal*> gCancel{nullptr};

BOOL WINAPI onConsoleControl(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    platform::CancelSignal* cancel = gCancel.exchange(nullptr);
    if (cancel == nullptr)
        return FALSE; // the second time: the default handler ends the program
    cancel->raise();
    return TRUE;
}

} // namespace

InterruptHandler::InterruptHandler(platform::CancelSignal& cancel)
{
    gCancel = &cancel;
    ::SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

InterruptHandler::~InterruptHandler()
{
    ::SetConsoleCtrlHandler(onConsoleControl, FALSE);
    gCancel = nullptr;
}

} // namespace app

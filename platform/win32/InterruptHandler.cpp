// Ctrl+C and Ctrl+Break in the console raise the run's cancel signal (SetConsoleCtrlHandler). The
// handler runs on a thread of the system's own, which may set the signal's event. A second one
// ends the program the usual way.
#include "platform/InterruptHandler.h"

#include "platform/CancelSignal.h"

#include <windows.h>

#include <atomic>

namespace platform {

namespace {

std::atomic<CancelSignal*> gCancel{nullptr};

BOOL WINAPI onConsoleControl(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    CancelSignal* cancel = gCancel.exchange(nullptr);
    if (cancel == nullptr)
        return FALSE; // the second time: the default handler ends the program
    cancel->raise();
    return TRUE;
}

} // namespace

InterruptHandler::InterruptHandler(CancelSignal& cancel)
{
    gCancel = &cancel;
    ::SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

InterruptHandler::~InterruptHandler()
{
    ::SetConsoleCtrlHandler(onConsoleControl, FALSE);
    gCancel = nullptr;
}

} // namespace platform

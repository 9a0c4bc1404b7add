// The cancel signal as a manual-reset event object: SetEvent may be called from any thread, the
// console's Ctrl+C handler included, and WaitForMultipleObjects watches it beside a socket's event
// or a child process.
#include "platform/CancelSignal.h"

#include "platform/StartupError.h"
#include "platform/win32/Win32Handle.h"

#include <algorithm>
#include <cerrno>

namespace platform {
namespace {

HANDLE eventOf(int handle)
{
    return intToHandle(handle);
}

} // namespace

CancelSignal::CancelSignal()
{
    HANDLE event = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (event == nullptr)
        throw StartupError{"cannot make the cancel signal's event", ENOMEM};
    readEnd_ = handleToInt(event);
}

CancelSignal::~CancelSignal()
{
    ::CloseHandle(eventOf(readEnd_));
}

void CancelSignal::raise() noexcept
{
    ::SetEvent(eventOf(readEnd_));
}

bool CancelSignal::isRaised() const noexcept
{
    return ::WaitForSingleObject(eventOf(readEnd_), 0) == WAIT_OBJECT_0;
}

void CancelSignal::reset() noexcept
{
    ::ResetEvent(eventOf(readEnd_));
}

bool CancelSignal::waitFor(std::chrono::milliseconds duration) const noexcept
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + duration;
    for (;;) {
        const auto now = Clock::now();
        if (now >= deadline)
            return isRaised();
        // Round up, so that a wait never ends a fraction of a millisecond early; INFINITE is no limit.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        const DWORD step = static_cast<DWORD>(std::min<long long>(left, INFINITE - 1));
        const DWORD result = ::WaitForSingleObject(eventOf(readEnd_), step);
        if (result == WAIT_OBJECT_0)
            return true;
        if (result != WAIT_TIMEOUT)
            return isRaised();
    }
}

} // namespace platform

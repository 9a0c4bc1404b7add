// The cancel signal as a manual-reset event object: SetEvent may be called from any thread, the
// console's Ctrl+C handler included, and WaitForMultipleObjects watches it beside a socket's event
// or a child process.
#include "platform/CancelSignal.h"

#include "platform/StartupError.h"
#include "platform/win32/Win32Handle.h"

#include <algorithm>
#include <cerrno>

namespace platform {

struct CancelSignal::State {
    Win32Handle event;
};

CancelSignal::CancelSignal() : state_(std::make_unique<State>())
{
    state_->event.reset(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
    if (!state_->event.valid())
        // Out of handles at start-up: nothing can run, and main says so.
        throw StartupError{"cannot make the cancel signal's event", ENOMEM};
}

CancelSignal::~CancelSignal() = default;

WaitHandle CancelSignal::waitHandle() const noexcept
{
    return WaitHandle(reinterpret_cast<std::intptr_t>(state_->event.get()));
}

void CancelSignal::raise() noexcept
{
    ::SetEvent(state_->event.get());
}

bool CancelSignal::isRaised() const noexcept
{
    return ::WaitForSingleObject(state_->event.get(), 0) == WAIT_OBJECT_0;
}

void CancelSignal::reset() noexcept
{
    ::ResetEvent(state_->event.get());
}

CancelSignal::Woke CancelSignal::waitOnce(std::chrono::milliseconds left) const noexcept
{
    // INFINITE is no limit: one less is the longest wait.
    const DWORD step = static_cast<DWORD>(std::min<long long>(left.count(), INFINITE - 1));
    const DWORD result = ::WaitForSingleObject(state_->event.get(), step);
    if (result == WAIT_OBJECT_0)
        return Woke::Raised;
    return result == WAIT_TIMEOUT ? Woke::TimeUp : Woke::Failed;
}

} // namespace platform

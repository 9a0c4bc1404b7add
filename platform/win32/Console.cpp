// The Windows console: its size from the screen buffer's window; its keys and the changes of its
// window's size from the console's input records (win32/ConsoleInput.h), whose handle is ready
// while records wait. Windows cannot join handles in one as epoll does, so a wake set of several
// has a thread of its own that waits on them all and readies one event.
#include "platform/Console.h"

#include "platform/win32/ConsoleInput.h"
#include "platform/win32/Win32Handle.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {

namespace {

HANDLE consoleInputHandle() noexcept
{
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (input == nullptr || input == INVALID_HANDLE_VALUE || !::GetConsoleMode(input, &mode))
        return nullptr;
    return input;
}

WaitHandle waitHandleOf(HANDLE handle) noexcept
{
    return handle == nullptr ? WaitHandle() : WaitHandle(reinterpret_cast<std::intptr_t>(handle));
}

// Sets the console input's mode while it lives, and gives back the mode it found after.
class InputMode {
public:
    // `clear` and `set`: the flags to turn off and on.
    InputMode(DWORD clear, DWORD set) noexcept
    {
        input_ = consoleInputHandle();
        if (input_ == nullptr || !::GetConsoleMode(input_, &saved_))
            return;
        if (!::SetConsoleMode(input_, (saved_ & ~clear) | set))
            input_ = nullptr;
    }
    ~InputMode()
    {
        if (input_ != nullptr)
            ::SetConsoleMode(input_, saved_);
    }
    InputMode(const InputMode&) = delete;
    InputMode& operator=(const InputMode&) = delete;

    // The console's input handle while the mode holds; none when it is no console.
    HANDLE input() const noexcept { return input_; }

private:
    HANDLE input_ = nullptr;
    DWORD saved_ = 0;
};

} // namespace

bool outputIsConsole() noexcept
{
    DWORD mode = 0;
    HANDLE handle = ::GetStdHandle(STD_OUTPUT_HANDLE);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
}

std::optional<ConsoleSize> outputConsoleSize() noexcept
{
    CONSOLE_SCREEN_BUFFER_INFO information{};
    if (!::GetConsoleScreenBufferInfo(::GetStdHandle(STD_OUTPUT_HANDLE), &information))
        return std::nullopt;
    const int columns = information.srWindow.Right - information.srWindow.Left + 1;
    const int rows = information.srWindow.Bottom - information.srWindow.Top + 1;
    if (columns <= 0 || rows <= 0)
        return std::nullopt;
    return ConsoleSize{columns, rows};
}

void ignoreBrokenPipe() noexcept
{}

// Keys one at a time and not echoed. Processed input stays on, so that Ctrl+C and Ctrl+Break still
// reach the control handler instead of coming as keys.
struct ConsoleKeys::State {
    InputMode mode{ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT, 0};
};

ConsoleKeys::ConsoleKeys() : state_(std::make_unique<State>())
{}

ConsoleKeys::~ConsoleKeys() = default;

bool ConsoleKeys::active() const noexcept
{
    return state_->mode.input() != nullptr;
}

WaitHandle ConsoleKeys::waitHandle() const noexcept
{
    return waitHandleOf(state_->mode.input());
}

std::string ConsoleKeys::read(bool& closed)
{
    closed = false;
    if (!active())
        return {};
    return standardConsoleInput().takeKeys(closed);
}

// The window's size changes come as records only with window input on.
struct ConsoleResizes::State {
    InputMode mode{0, ENABLE_WINDOW_INPUT};
};

ConsoleResizes::ConsoleResizes() : state_(std::make_unique<State>())
{}

ConsoleResizes::~ConsoleResizes() = default;

// The input handle: ready while records wait, a resize among them or not; take() reads them all.
WaitHandle ConsoleResizes::waitHandle() const noexcept
{
    return waitHandleOf(state_->mode.input());
}

bool ConsoleResizes::take() noexcept
{
    if (state_->mode.input() == nullptr)
        return false;
    try {
        return standardConsoleInput().takeResized();
    } catch (...) {
        return false; // out of memory: the table keeps its size
    }
}

// With one handle the set is that handle. With more, a thread waits on them all; when one is
// ready it sets `joined` and waits until the owner of the set has served the wake (rearm()), as
// the handles stay ready until their owners read them.
struct WakeSet::State {
    std::vector<HANDLE> handles;
    Win32Handle joined; // manual reset: raised until rearm()
    Win32Handle served; // auto reset: the wake was served
    Win32Handle stop;
    std::thread watcher;

    ~State()
    {
        if (watcher.joinable()) {
            ::SetEvent(stop.get());
            watcher.join();
        }
    }

    bool start() noexcept
    {
        joined.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        served.reset(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
        stop.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!joined.valid() || !served.valid() || !stop.valid())
            return false;
        try {
            watcher = std::thread([this] { watch(); });
        } catch (const std::system_error&) {
            return false;
        }
        return true;
    }

    void watch() const noexcept
    {
        std::vector<HANDLE> watched{stop.get()};
        watched.insert(watched.end(), handles.begin(), handles.end());
        const HANDLE afterWake[2] = {stop.get(), served.get()};
        const auto count = static_cast<DWORD>(watched.size());
        for (;;) {
            const DWORD ready = ::WaitForMultipleObjects(count, watched.data(), FALSE, INFINITE);
            if (ready == WAIT_OBJECT_0 || ready >= WAIT_OBJECT_0 + count)
                return; // stopped; a failed wait cannot happen while the handles live
            ::SetEvent(joined.get());
            if (::WaitForMultipleObjects(2, afterWake, FALSE, INFINITE) != WAIT_OBJECT_0 + 1)
                return;
        }
    }
};

WakeSet::WakeSet() : state_(std::make_unique<State>())
{}

WakeSet::~WakeSet() = default;

void WakeSet::add(WaitHandle handle) noexcept
{
    const auto native = reinterpret_cast<HANDLE>(handle.native());
    // WaitForMultipleObjects takes a handle once; the watcher, once started, watches what it has.
    if (handle.none() || state_->watcher.joinable() ||
        std::find(state_->handles.begin(), state_->handles.end(), native) != state_->handles.end())
        return;
    try {
        state_->handles.push_back(native);
    } catch (const std::bad_alloc&) {}
}

WaitHandle WakeSet::waitHandle() const noexcept
{
    State& state = *state_;
    if (state.handles.empty())
        return {};
    if (state.handles.size() == 1)
        return waitHandleOf(state.handles.front());
    if (!state.watcher.joinable() && !state.start())
        return waitHandleOf(state.handles.front()); // the first alone, as the caller added it first
    return waitHandleOf(state.joined.get());
}

void WakeSet::rearm() noexcept
{
    if (!state_->watcher.joinable())
        return;
    ::ResetEvent(state_->joined.get());
    ::SetEvent(state_->served.get());
}

} // namespace platform

// Carries a run's progress from the thread that runs the tests to the progress window, as posted
// window messages: the window is only ever touched by its own thread.
#pragma once

#include "platform/RunProgress.h"

#include <windows.h>

#include <cstddef>

namespace app {

// The messages the progress window receives.
enum ProgressMessage : UINT {
    kTestBegan = WM_APP + 1, // wParam: the test's place in the list
    kWaitBegan,              // wParam: a platform::WaitKind; lParam: its limit in milliseconds
    kWaitOver,
    kRunEnded,
};

class WindowProgress final : public platform::RunProgress {
public:
    // Set before the run's thread starts and cleared after it has ended.
    void setWindow(HWND window) { window_ = window; }

    void testStarted(std::size_t index) { post(kTestBegan, static_cast<WPARAM>(index), 0); }
    void runEnded() { post(kRunEnded, 0, 0); }
    void waitStarted(platform::WaitKind kind, std::chrono::milliseconds limit) override
    {
        post(kWaitBegan, static_cast<WPARAM>(kind), static_cast<LPARAM>(limit.count()));
    }
    void waitEnded() override { post(kWaitOver, 0, 0); }

private:
    void post(UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (window_ != nullptr)
            PostMessageA(window_, message, wParam, lParam);
    }

    HWND window_ = nullptr;
};

} // namespace app

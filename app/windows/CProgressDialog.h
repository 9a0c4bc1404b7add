// The modal window that a run shows while its tests run on a thread of their own: it names the
// test that is running and counts its wait down, and its Cancel ends the run. It stays until the
// run has ended, so the selection dialog takes no input meanwhile. Esc and the close box cancel as
// the button does; Enter does not.
#pragma once

#include "platform/RunProgress.h"

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class CancelSignal;
}

namespace app {

class CProgressDialog {
public:
    // `startRun` is called once the window exists, with its handle: it starts the run's thread,
    // which posts the ProgressMessage messages to that window and ends with kRunEnded.
    // `runEnded` is signalled when that thread is done; a run that ends within a moment shows no
    // window at all, which would only flash.
    CProgressDialog(HINSTANCE instance, platform::CancelSignal& cancel, std::vector<std::string> testNames,
                    std::function<void(HWND)> startRun, HANDLE runEnded);

    // Shows the window over `owner` until the run has ended. False when the window could not be
    // made, and the run was never started.
    bool doModal(HWND owner);

private:
    static INT_PTR CALLBACK dialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR handle(UINT message, WPARAM wParam, LPARAM lParam);
    void initialise();
    void cancel();
    void showTest(std::size_t index);
    void showWait(platform::WaitKind kind, long long limitMs);
    void clearWait();
    void showCountdown();
    void setText(int control, const std::string& text);

    HINSTANCE instance_;
    platform::CancelSignal& cancel_;
    std::vector<std::string> testNames_;
    std::function<void(HWND)> startRun_;
    HANDLE runEnded_;
    HWND window_ = nullptr;
    bool started_ = false;
    HFONT bold_ = nullptr;
    std::optional<platform::WaitKind> waitKind_;
    ULONGLONG deadline_ = 0;
};

} // namespace app

#include "app/windows/CProgressDialog.h"

#include "app/runner/ProgressText.h"
#include "app/windows/WindowProgress.h"
#include "platform/CancelSignal.h"
#include "resources/windows/resource.h"

#include <commctrl.h>

#include <algorithm>
#include <chrono>

namespace app {

namespace {

// A run that ends within this time shows no progress window.
constexpr DWORD kQuietRunMs = 200;
// Often enough for a countdown in whole seconds to change on time.
constexpr UINT kTickMs = 100;
constexpr UINT_PTR kTicker = 1;
constexpr UINT_PTR kCancelButtonSubclass = 1;

// The focused Cancel button would count as the default button, so that Enter pressed it: Enter may
// still be held from Run Tests. It says it is an ordinary button, and Enter finds no default.
LRESULT CALLBACK cancelButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    if (message == WM_GETDLGCODE) {
        const LRESULT code = DefSubclassProc(button, message, wParam, lParam);
        return (code & ~static_cast<LRESULT>(DLGC_DEFPUSHBUTTON)) | DLGC_UNDEFPUSHBUTTON;
    }
    if (message == WM_NCDESTROY)
        RemoveWindowSubclass(button, cancelButtonProc, kCancelButtonSubclass);
    return DefSubclassProc(button, message, wParam, lParam);
}

// Over the middle of the window that owns it.
void centreOver(HWND window, HWND owner)
{
    RECT own{};
    RECT outer{};
    if (owner == nullptr || !GetWindowRect(owner, &own) || !GetWindowRect(window, &outer))
        return;
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;
    SetWindowPos(window, nullptr, own.left + (own.right - own.left - width) / 2,
                 own.top + (own.bottom - own.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace

CProgressDialog::CProgressDialog(HINSTANCE instance, platform::CancelSignal& cancel, std::vector<std::string> testNames,
                                 std::function<void(HWND)> startRun, HANDLE runEnded)
    : instance_(instance), cancel_(cancel), testNames_(std::move(testNames)), startRun_(std::move(startRun)),
      runEnded_(runEnded)
{}

bool CProgressDialog::doModal(HWND owner)
{
    const INT_PTR result =
        DialogBoxParamA(instance_, MAKEINTRESOURCEA(IDD_PROGRESS), owner, dialogProc, reinterpret_cast<LPARAM>(this));
    if (bold_ != nullptr)
        DeleteObject(bold_);
    bold_ = nullptr;
    return result != -1 && started_;
}

INT_PTR CALLBACK CProgressDialog::dialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        auto* self = reinterpret_cast<CProgressDialog*>(lParam);
        SetWindowLongPtrA(window, DWLP_USER, lParam);
        self->window_ = window;
    }
    auto* self = reinterpret_cast<CProgressDialog*>(GetWindowLongPtrA(window, DWLP_USER));
    return self != nullptr ? self->handle(message, wParam, lParam) : FALSE;
}

INT_PTR CProgressDialog::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        initialise();
        return TRUE; // the focus goes to Cancel
    case WM_COMMAND:
        // IDOK comes from Enter, which finds no default button here: it does nothing.
        if (LOWORD(wParam) == IDCANCEL)
            cancel(); // the button, or Esc
        return TRUE;
    case WM_CLOSE:
        cancel();
        return TRUE;
    case DM_GETDEFID:
        SetWindowLongPtrA(window_, DWLP_MSGRESULT, 0); // no default button, whatever has the focus
        return TRUE;
    case WM_TIMER:
        showCountdown();
        return TRUE;
    case kTestBegan:
        showTest(static_cast<std::size_t>(wParam));
        return TRUE;
    case kWaitBegan:
        showWait(static_cast<platform::WaitKind>(wParam), static_cast<long long>(lParam));
        return TRUE;
    case kWaitOver:
        if (!cancel_.isRaised())
            clearWait();
        return TRUE;
    case kRunEnded:
        KillTimer(window_, kTicker);
        EndDialog(window_, 0);
        return TRUE;
    default:
        return FALSE;
    }
}

void CProgressDialog::initialise()
{
    const HWND test = GetDlgItem(window_, IDC_PROGRESS_TEST);
    LOGFONTA font{};
    if (GetObjectA(reinterpret_cast<HFONT>(SendMessageA(window_, WM_GETFONT, 0, 0)), sizeof font, &font) != 0) {
        font.lfWeight = FW_BOLD;
        bold_ = CreateFontIndirectA(&font);
        if (bold_ != nullptr)
            SendMessageA(test, WM_SETFONT, reinterpret_cast<WPARAM>(bold_), FALSE);
    }
    SetWindowSubclass(GetDlgItem(window_, IDCANCEL), cancelButtonProc, kCancelButtonSubclass, 0);
    centreOver(window_, GetWindow(window_, GW_OWNER));
    clearWait();

    started_ = true;
    startRun_(window_);
    // Ended within a moment: the window is never shown. What the run posted meanwhile goes with it.
    if (WaitForSingleObject(runEnded_, kQuietRunMs) == WAIT_OBJECT_0)
        EndDialog(window_, 0);
}

// Cancel, Esc or the close box: the run ends before its next step; the window stays until it has.
void CProgressDialog::cancel()
{
    if (cancel_.isRaised())
        return;
    cancel_.raise();
    setText(IDC_PROGRESS_TEST, "Cancelling");
    clearWait();
    const HWND button = GetDlgItem(window_, IDCANCEL);
    EnableWindow(button, FALSE);
}

void CProgressDialog::showTest(std::size_t index)
{
    if (cancel_.isRaised() || index >= testNames_.size())
        return; // it says it is cancelling until the run ends
    setText(IDC_PROGRESS_TEST, testingText(testNames_[index]));
}

void CProgressDialog::showWait(platform::WaitKind kind, long long limitMs)
{
    if (cancel_.isRaised())
        return;
    limitMs = std::max(limitMs, 1LL);
    waitKind_ = kind;
    deadline_ = GetTickCount64() + static_cast<ULONGLONG>(limitMs);
    SendDlgItemMessageA(window_, IDC_PROGRESS_BAR, PBM_SETRANGE32, 0,
                        static_cast<LPARAM>(std::min(limitMs, 1LL << 30)));
    showCountdown();
    SetTimer(window_, kTicker, kTickMs, nullptr);
}

void CProgressDialog::clearWait()
{
    KillTimer(window_, kTicker);
    waitKind_.reset();
    // The line keeps its height, so nothing jumps between waits.
    setText(IDC_PROGRESS_WAIT, " ");
    SendDlgItemMessageA(window_, IDC_PROGRESS_BAR, PBM_SETRANGE32, 0, 1);
    SendDlgItemMessageA(window_, IDC_PROGRESS_BAR, PBM_SETPOS, 0, 0);
}

void CProgressDialog::showCountdown()
{
    if (!waitKind_)
        return;
    const ULONGLONG now = GetTickCount64();
    const long long left = deadline_ > now ? static_cast<long long>(deadline_ - now) : 0;
    setText(IDC_PROGRESS_WAIT, waitText(*waitKind_, std::chrono::milliseconds(left)));
    SendDlgItemMessageA(window_, IDC_PROGRESS_BAR, PBM_SETPOS, static_cast<WPARAM>(std::min(left, 1LL << 30)), 0);
}

void CProgressDialog::setText(int control, const std::string& text)
{
    SetDlgItemTextA(window_, control, text.c_str());
}

} // namespace app

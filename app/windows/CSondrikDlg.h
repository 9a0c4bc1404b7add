// The test-selection dialog (layout 102): four check boxes that choose the tests, Run Tests, Select
// All, Select None and Exit. It owns a run session (app/runner/RunSession.h), and with it the
// tests, from its initialisation until its window goes. Run Tests hands the session the checked
// tests, which run on the session's thread behind a modal progress window, so that the dialog keeps
// repainting through a run's waits and the run can be cancelled; a complete report then opens in
// the report window. Its system menu opens the live watch of the network (CWatchDialog).
#pragma once

#include "app/runner/TestCatalog.h"
#include "app/windows/WindowProgress.h"
#include "platform/Services.h"

#include <windows.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace app {

class RunSession;

class CSondrikDlg {
public:
    // The tests come from `catalog`, each bound by its key to its check box. The report's help
    // links are answered from the folder `helpPages`.
    CSondrikDlg(HINSTANCE instance, const platform::Services& services, std::string helpPages,
                std::span<const TestKind> catalog = testCatalog());
    ~CSondrikDlg();
    CSondrikDlg(const CSondrikDlg&) = delete;
    CSondrikDlg& operator=(const CSondrikDlg&) = delete;

    // Shows the dialog until Exit, Esc or the close box ends it; its tests are gone then.
    INT_PTR doModal();

private:
    static INT_PTR CALLBACK dialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR handle(UINT message, WPARAM wParam, LPARAM lParam);
    void initialise();
    void createTests();
    void destroyTests();
    void onCommand(int id);

    void runTests();
    void watchNetwork();
    void setAll(bool checked);

    HINSTANCE instance_;
    // Tells the progress window of a run what the run is doing; the tests report their waits to it.
    WindowProgress progress_;
    const platform::Services services_;
    const std::string helpPages_;
    std::span<const TestKind> catalog_;
    HWND window_ = nullptr;
    HICON bigIcon_ = nullptr;
    HICON smallIcon_ = nullptr;
    std::unique_ptr<RunSession> session_; // the tests, from initialisation until the window goes
    std::vector<std::string> testNames_;  // the session's tests, in run order
};

} // namespace app

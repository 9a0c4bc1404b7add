#include "app/windows/CSondrikDlg.h"

#include "app/runner/RunSession.h"
#include "app/windows/CProgressDialog.h"
#include "app/windows/CWatchDialog.h"
#include "app/windows/ReportViewer.h"
#include "platform/CancelSignal.h"
#include "platform/win32/WideText.h"
#include "report/ReportFormat.h"
#include "resources/windows/resource.h"
#include "zav/EventLog.h"

#include <array>
#include <optional>
#include <string_view>
#include <system_error>

namespace app {

namespace {

// The check boxes, in the order of the tests they select.
constexpr std::array<int, 4> kCheckBoxes = {IDC_NETWORK_SETTINGS, IDC_HUB, IDC_FIREWALL, IDC_SCAN_APPLICATIONS};
// The keys of the tests, in the same order.
constexpr std::array<std::string_view, 4> kTestKeys = {"settings", "hub", "firewall", "apps"};

// An event that is signalled when the run's thread is done; closed with it.
class RunEndedEvent {
public:
    RunEndedEvent() : event_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
    ~RunEndedEvent()
    {
        if (event_ != nullptr)
            CloseHandle(event_);
    }
    RunEndedEvent(const RunEndedEvent&) = delete;
    RunEndedEvent& operator=(const RunEndedEvent&) = delete;
    HANDLE handle() const { return event_; }

private:
    HANDLE event_;
};

// A message box owned by the dialog. Our texts are UTF-8: the wide call shows a path or a name
// outside the ANSI code page as it is.
void showError(HWND owner, std::string_view text, std::string_view caption)
{
    MessageBoxW(owner, platform::wideFromUtf8(text).c_str(), platform::wideFromUtf8(caption).c_str(),
                MB_ICONERROR | MB_OK);
}

} // namespace

CSondrikDlg::CSondrikDlg(HINSTANCE instance, const platform::Services& services, std::string helpPages,
                         std::span<const TestKind> catalog)
    : instance_(instance), services_(services), helpPages_(std::move(helpPages)), catalog_(catalog)
{}

CSondrikDlg::~CSondrikDlg()
{
    destroyTests();
    if (bigIcon_ != nullptr)
        DestroyIcon(bigIcon_);
    if (smallIcon_ != nullptr)
        DestroyIcon(smallIcon_);
}

INT_PTR CSondrikDlg::doModal()
{
    return DialogBoxParamA(instance_, MAKEINTRESOURCEA(IDD_SONDRIK_DIALOG), nullptr, dialogProc,
                           reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK CSondrikDlg::dialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(window, DWLP_USER, lParam);
        reinterpret_cast<CSondrikDlg*>(lParam)->window_ = window;
    }
    auto* self = reinterpret_cast<CSondrikDlg*>(GetWindowLongPtrA(window, DWLP_USER));
    return self != nullptr ? self->handle(message, wParam, lParam) : FALSE;
}

INT_PTR CSondrikDlg::handle(UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        initialise();
        return TRUE; // the focus goes to the first tab stop, Run Tests
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED)
            onCommand(LOWORD(wParam));
        return TRUE;
    case WM_SYSCOMMAND:
        // The low four bits of a system command are the system's own.
        if ((wParam & 0xFFF0) != IDM_WATCH_NETWORK)
            return FALSE; // the system's commands: move, close...
        watchNetwork();
        SetWindowLongPtrW(window_, DWLP_MSGRESULT, 0);
        return TRUE;
    case WM_DESTROY:
        // The tests go before the window and its check boxes.
        destroyTests();
        return FALSE;
    default:
        return FALSE;
    }
}

void CSondrikDlg::initialise()
{
    const int big = GetSystemMetrics(SM_CXICON);
    const int small = GetSystemMetrics(SM_CXSMICON);
    bigIcon_ = static_cast<HICON>(LoadImageA(instance_, MAKEINTRESOURCEA(IDI_SONDRIK), IMAGE_ICON, big, big, 0));
    smallIcon_ = static_cast<HICON>(LoadImageA(instance_, MAKEINTRESOURCEA(IDI_SONDRIK), IMAGE_ICON, small, small, 0));
    SendMessageA(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_));
    SendMessageA(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));

    // The program's event log, source "sondrik" with its registration, made once per process before
    // any test exists, so that the tests' transports can report to it.
    zav::createEventLog("sondrik", true, services_);
    setAll(true);
    createTests();

    // The live watch opens from the system menu, so that the layout stays as it is.
    if (const HMENU menu = GetSystemMenu(window_, FALSE); menu != nullptr) {
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu, MF_STRING, IDM_WATCH_NETWORK, L"Watch the Network...");
    }
}

void CSondrikDlg::createTests()
{
    session_ = std::make_unique<RunSession>(services_, catalog_, progress_);
    for (const TestKind& kind : session_->kinds())
        testNames_.emplace_back(kind.name);
}

void CSondrikDlg::destroyTests()
{
    session_.reset();
    testNames_.clear();
}

void CSondrikDlg::onCommand(int id)
{
    switch (id) {
    case IDC_RUN_TESTS:
        runTests();
        break;
    case IDC_EXIT:
        EndDialog(window_, 0);
        break;
    case IDCANCEL: // Esc and the close box
        EndDialog(window_, IDCANCEL);
        break;
    case IDC_SELECT_ALL:
        setAll(true);
        break;
    case IDC_SELECT_NONE:
        setAll(false);
        break;
    default:
        break;
    }
}

// Modal over the dialog: a run and the watch never join the network at once from one program.
void CSondrikDlg::watchNetwork()
{
    CWatchDialog watch(instance_, services_);
    watch.doModal(window_);
}

void CSondrikDlg::setAll(bool checked)
{
    for (const int box : kCheckBoxes)
        CheckDlgButton(window_, box, checked ? BST_CHECKED : BST_UNCHECKED);
}

// The tests run on the session's thread behind the modal progress window. The selection is read
// here, when the run starts.
void CSondrikDlg::runTests()
{
    if (!session_)
        return;
    Selection chosen;
    for (std::size_t i = 0; i < kCheckBoxes.size(); ++i)
        if (IsDlgButtonChecked(window_, kCheckBoxes[i]) == BST_CHECKED)
            chosen.emplace(kTestKeys[i]);

    RunEndedEvent runEnded;
    bool started = false;
    std::optional<std::string> failure; // what kept the run from starting
    const auto startRun = [&](HWND progressWindow) {
        progress_.setWindow(progressWindow);
        RunSession::Watch watch;
        watch.testStarted = [this](std::size_t index) { progress_.testStarted(index); };
        watch.ended = [this, &runEnded] {
            progress_.runEnded();
            SetEvent(runEnded.handle());
        };
        try {
            session_->start(chosen, std::string(report::kReportFileName), std::move(watch));
            started = true;
        } catch (const std::system_error& error) {
            failure = error.what(); // no thread to be had: the window closes at once
            SetEvent(runEnded.handle());
        }
    };
    CProgressDialog progress(instance_, session_->services().cancel, testNames_, startRun, runEnded.handle());
    const bool shown = progress.doModal(window_);
    RunFindings findings = started ? session_->finish() : RunFindings{};
    progress_.setWindow(nullptr);
    if (findings.failure)
        failure = findings.failure;

    if (!shown || failure) {
        const std::string text = "The tests could not be run: " + failure.value_or("no window for the run");
        showError(window_, text, kMessageCaption);
        return;
    }
    if (findings.reportError)
        showError(window_, findings.reportError->text, findings.reportError->caption);
    if (findings.run.outcome != RunOutcome::ReportWritten)
        return;
    showReport(instance_, window_, reportPath(), findings.run.reportBytes, helpPages_);
}

} // namespace app

// Drives the Windows desktop program as a person would, by its windows and control ids, under Wine
// (or Windows): starts sondrik-desktop.exe, finds its dialog, clicks Select None, Select All and
// the check boxes, runs the tests, reads the progress window, tries Enter on it (which must not
// cancel), cancels, provokes the report-file error, closes the report windows of two quick runs
// with Close and the close box, runs to a complete report in the report window (modal over the
// dialog, the report file held while it is shown), closes it with Esc, and exits. It prints one
// line per step and "FAIL ..." on the first step that does not hold (exit status 1).
//
//   dialog_driver PROGRAM REPORT_FOLDER BROWSER_LOG [SCREENSHOT_FOLDER]
//   dialog_driver --browser-fallback PROGRAM REPORT_FOLDER BROWSER_LOG
//   dialog_driver --launch PROGRAM REPORT_FOLDER
//
// REPORT_FOLDER is the working folder it starts the program in (a Windows path); BROWSER_LOG is the
// file in which the stand-in for the user's browser records each page it is asked to show. With
// SCREENSHOT_FOLDER it saves the dialog, the progress window, the message box and the report window
// there as PNG files (windows-dialog.png, windows-progress.png, windows-error.png,
// windows-report-window.png), copied from the screen. With --browser-fallback, where the web browser
// control cannot be created, it runs the tests once and expects the report in the browser and no
// report window. With --launch it only starts the program, times it to its dialog shown, and
// presses Exit.
#include "WindowDriver.h"

#include <windows.h>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace window_driver;
using Clock = std::chrono::steady_clock;

// The dialog's control ids, typed in from the layout rather than taken from the program's header.
constexpr int kRunTests = 1001;
constexpr int kExit = 1002;
constexpr int kCheckBoxes[] = {1003, 1004, 1005, 1006};
constexpr int kHub = 1004;
constexpr int kScan = 1006;
constexpr int kSelectAll = 1009;
constexpr int kSelectNone = 1010;
constexpr int kProgressTest = 1020;
constexpr int kProgressWait = 1021;
constexpr int kMessageBoxText = 0xffff;
constexpr int kReportControl = 1013;
constexpr const char* kReportCaption = "Zav Diagnostics Report";

std::string controlText(HWND dialog, int id)
{
    return textOf(GetDlgItem(dialog, id));
}

bool checked(HWND dialog, int id)
{
    return SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

std::string checkStates(HWND dialog)
{
    std::string states;
    for (const int id : kCheckBoxes)
        states += checked(dialog, id) ? '1' : '0';
    return states;
}

// The same command, posted: Run Tests does not return until the run has ended.
void post(HWND dialog, int id)
{
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

std::vector<std::string> lines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> result;
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

// Runs the tests with the current selection and waits for the progress window, which a run that
// waits for replies shows; gives it once it names the scan and counts the scan's wait down.
HWND startRunAndAwaitScan(HWND dialog, DWORD process)
{
    post(dialog, kRunTests);
    const HWND progress = awaitWindow(process, "Running Tests", std::chrono::seconds(20));
    if (GetWindow(progress, GW_OWNER) != dialog)
        fail("the progress window is not owned by the dialog");
    if (!waitFor(std::chrono::seconds(30), [&] {
            return controlText(progress, kProgressTest) == "Testing: Scan for Zav Applications" &&
                   controlText(progress, kProgressWait).rfind("Waiting", 0) == 0;
        }))
        fail("the progress window did not count the scan's wait down; it says \"" +
             controlText(progress, kProgressTest) + "\", \"" + controlText(progress, kProgressWait) + "\"");
    return progress;
}

// Starts the program in `folder`; gives it once its dialog is shown, with the time that took.
PROCESS_INFORMATION launch(const std::string& program, const std::string& folder, HWND& dialog)
{
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::string commandLine = "\"" + program + "\"";
    const auto launched = Clock::now();
    if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                        &startup, &process))
        fail("cannot start " + program + " (error " + std::to_string(GetLastError()) + ")");
    dialog = awaitWindow(process.dwProcessId, "Zav Network Diagnostics", std::chrono::seconds(30));
    const auto shownMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - launched).count();
    std::printf("launch_to_dialog_ms %lld\n", static_cast<long long>(shownMs));
    return process;
}

void exitAndWait(HWND dialog, const PROCESS_INFORMATION& process)
{
    click(dialog, kExit);
    if (WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0)
        fail("Exit did not end the program");
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    expect(code == 0, "Exit ends the program with 0");
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

// Whether `window`'s client area starts at the corner of `owner`'s client area, as the dialog
// manager places a dialog that is not centred; on an axis where it would leave the screen, the
// system may move it back (each system by its own rule): then it must have moved towards the
// screen, and end on it.
bool placedAtCornerOf(HWND window, HWND owner)
{
    RECT frame{};
    GetWindowRect(window, &frame);
    POINT client{0, 0};
    ClientToScreen(window, &client);
    POINT ownerClient{0, 0};
    ClientToScreen(owner, &ownerClient);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoA(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& screen = monitor.rcMonitor;
    std::printf("report window at %ld,%ld to %ld,%ld, its client area at %ld,%ld; the dialog's at %ld,%ld\n",
                frame.left, frame.top, frame.right, frame.bottom, client.x, client.y, ownerClient.x, ownerClient.y);
    const bool across = client.x == ownerClient.x || (client.x < ownerClient.x && frame.right <= screen.right);
    const bool down = client.y == ownerClient.y || (client.y < ownerClient.y && frame.bottom <= screen.bottom);
    return across && down;
}

// The report window of the run just started; fails when the report went to the browser instead or
// nothing showed it in time.
HWND awaitReport(DWORD process, const std::string& browserLog, std::chrono::milliseconds limit)
{
    HWND window = nullptr;
    waitFor(limit, [&] {
        window = findWindow(process, kReportCaption);
        return window != nullptr || !lines(browserLog).empty();
    });
    if (window == nullptr)
        fail("no report window appeared; " +
             (lines(browserLog).empty() ? std::string("nothing asked the browser either")
                                        : "the browser was asked for " + lines(browserLog).front()) +
             "; windows:" + topLevelWindows());
    step("the report window is shown");
    return window;
}

// While the window shows the report, the file is held: nobody can write it, or put another in its place.
void expectReportHeld(const std::string& report)
{
    const HANDLE writer =
        CreateFileA(report.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, 0, nullptr);
    const DWORD writeError = GetLastError();
    if (writer != INVALID_HANDLE_VALUE)
        CloseHandle(writer);
    expect(writer == INVALID_HANDLE_VALUE && writeError == ERROR_SHARING_VIOLATION,
           "the report cannot be written while the window shows it (error " + std::to_string(writeError) + ")");
    const std::string other = report + ".other";
    std::ofstream(other) << "<html><body>another page</body></html>";
    const BOOL replaced = MoveFileExA(other.c_str(), report.c_str(), MOVEFILE_REPLACE_EXISTING);
    DeleteFileA(other.c_str());
    expect(!replaced, "no other file can take its name while the window shows it");
}

// The browser stands in for the missing control: the report goes there, and no window opens.
int browserFallback(const std::string& program, const std::string& folder, const std::string& browserLog)
{
    HWND dialog = nullptr;
    const PROCESS_INFORMATION process = launch(program, folder, dialog);
    post(dialog, kRunTests);
    if (!waitFor(std::chrono::seconds(90), [&] { return !lines(browserLog).empty(); }))
        fail("the report was not handed to the browser within 90 s; windows:" + topLevelWindows());
    expect(findWindow(process.dwProcessId, kReportCaption) == nullptr, "no report window opened");
    expect(lines(browserLog).size() == 1, "the browser was asked once: " + lines(browserLog).front());
    expect(waitFor(std::chrono::seconds(5), [&] { return IsWindowEnabled(dialog) != FALSE; }),
           "the dialog takes input again after the run");
    exitAndWait(dialog, process);
    std::printf("PASS\n");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--launch") {
        HWND dialog = nullptr;
        const PROCESS_INFORMATION process = launch(argv[2], argv[3], dialog);
        exitAndWait(dialog, process);
        return 0;
    }
    if (argc == 5 && std::string(argv[1]) == "--browser-fallback")
        return browserFallback(argv[2], argv[3], argv[4]);
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: dialog_driver PROGRAM REPORT_FOLDER BROWSER_LOG [SCREENSHOT_FOLDER]\n");
        return 2;
    }
    const std::string program = argv[1];
    const std::string folder = argv[2];
    const std::string browserLog = argv[3];
    const std::string screenshots = argc == 5 ? argv[4] : "";
    const std::string report = folder + "\\zavtest.html";

    HWND dialog = nullptr;
    const PROCESS_INFORMATION process = launch(program, folder, dialog);

    expect(checkStates(dialog) == "1111", "all four tests are selected at start");
    screenshot(dialog, screenshots, "windows-dialog.png");
    expect(focusOf(dialog) == GetDlgItem(dialog, kRunTests), "the focus is on Run Tests");
    click(dialog, kSelectNone);
    expect(checkStates(dialog) == "0000", "Select None clears all four");
    click(dialog, kSelectAll);
    expect(checkStates(dialog) == "1111", "Select All checks all four");
    click(dialog, kSelectNone);
    click(dialog, kHub);
    click(dialog, kScan);
    expect(checkStates(dialog) == "0101", "Select None, then Hub and the scan by hand");

    // A run that waits, then Enter (nothing), then Cancel.
    HWND progress = startRunAndAwaitScan(dialog, process.dwProcessId);
    expect(!IsWindowEnabled(dialog), "the dialog takes no input while the progress window is up");
    const std::string testing = controlText(progress, kProgressTest);
    step("the progress window names the running test: " + testing);
    screenshot(progress, screenshots, "windows-progress.png");
    const std::string first = controlText(progress, kProgressWait);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    const std::string second = controlText(progress, kProgressWait);
    expect(first != second, "the wait counts down: \"" + first + "\" then \"" + second + "\"");
    const HWND focus = focusOf(progress);
    PostMessageA(focus != nullptr ? focus : progress, WM_KEYDOWN, VK_RETURN, 0);
    PostMessageA(focus != nullptr ? focus : progress, WM_KEYUP, VK_RETURN, 0xC0000001);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    expect(IsWindow(progress) && controlText(progress, kProgressTest) == testing, "Enter does not cancel the run");
    const auto cancelled = Clock::now();
    PostMessageA(progress, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(progress, IDCANCEL)));
    waitFor(std::chrono::seconds(2), [&] { return controlText(progress, kProgressTest) == "Cancelling"; });
    std::printf("cancel_to_cancelling_ms %lld\n",
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - cancelled).count()));
    expect(waitFor(std::chrono::seconds(5), [&] { return !IsWindow(progress); }), "Cancel ends the run");
    std::printf("cancel_to_closed_ms %lld\n",
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - cancelled).count()));
    expect(IsWindowEnabled(dialog) && checkStates(dialog) == "0101", "the dialog is back, its selection as it was");
    expect(GetFileAttributesA(report.c_str()) == INVALID_FILE_ATTRIBUTES, "a cancelled run writes no report");
    expect(lines(browserLog).empty(), "a cancelled run shows no report");

    // Esc on the progress window cancels as well.
    progress = startRunAndAwaitScan(dialog, process.dwProcessId);
    PostMessageA(focusOf(progress) != nullptr ? focusOf(progress) : progress, WM_KEYDOWN, VK_ESCAPE, 0);
    expect(waitFor(std::chrono::seconds(5), [&] { return !IsWindow(progress); }), "Esc cancels the run");

    // The report file cannot be made: a folder holds its name.
    if (!CreateDirectoryA(report.c_str(), nullptr))
        fail("cannot make the folder " + report);
    click(dialog, kSelectNone);
    post(dialog, kRunTests);
    const HWND box = awaitWindow(process.dwProcessId, "ZavTest", std::chrono::seconds(10));
    expect(GetWindow(box, GW_OWNER) == dialog, "the message box is owned by the dialog");
    screenshot(box, screenshots, "windows-error.png");
    expect(controlText(box, kMessageBoxText) == "Unable to create report file zavtest.html",
           "the message box says: " + controlText(box, kMessageBoxText));
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    expect(waitFor(std::chrono::seconds(5), [&] { return !IsWindow(box); }), "OK closes the message box");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    expect(lines(browserLog).empty(), "no report is shown when it could not be written");
    RemoveDirectoryA(report.c_str());

    // Quick runs (no test selected), each to a report window of its own: Close, then the close box
    // end it. Select None is still in force from the report-file error.
    post(dialog, kRunTests);
    HWND quick = awaitReport(process.dwProcessId, browserLog, std::chrono::seconds(20));
    PostMessageA(quick, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(quick, IDOK)));
    expect(waitFor(std::chrono::seconds(5), [&] { return !IsWindow(quick); }), "Close closes the report window");
    post(dialog, kRunTests);
    quick = awaitReport(process.dwProcessId, browserLog, std::chrono::seconds(20));
    PostMessageA(quick, WM_SYSCOMMAND, SC_CLOSE, 0);
    expect(waitFor(std::chrono::seconds(5), [&] { return !IsWindow(quick); }),
           "the close box closes the report window");
    expect(waitFor(std::chrono::seconds(5), [&] { return IsWindowEnabled(dialog) != FALSE; }),
           "the dialog takes input again");
    expect(checkStates(dialog) == "0000", "the selection of the quick runs stays");

    // A complete run: all four tests, to the report window over the dialog.
    click(dialog, kSelectAll);
    const auto started = Clock::now();
    post(dialog, kRunTests);
    const HWND reportWindow = awaitReport(process.dwProcessId, browserLog, std::chrono::seconds(90));
    std::printf(
        "run_to_report_shown_ms %lld\n",
        static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count()));
    expect(GetWindow(reportWindow, GW_OWNER) == dialog, "the report window is owned by the dialog");
    expect(!IsWindowEnabled(dialog), "the dialog takes no input while the report window is up");
    expect(placedAtCornerOf(reportWindow, dialog),
           "the report window's client area starts at the corner of the dialog's, as far as the screen allows");
    expect(GetDlgItem(reportWindow, kReportControl) != nullptr && GetDlgItem(reportWindow, IDOK) != nullptr,
           "the report window has the control's place and Close");
    screenshot(reportWindow, screenshots, "windows-report-window.png");
    expectReportHeld(report);
    PostMessageA(focusOf(reportWindow) != nullptr ? focusOf(reportWindow) : reportWindow, WM_KEYDOWN, VK_ESCAPE, 0);
    expect(waitFor(std::chrono::seconds(5), [&] { return !IsWindow(reportWindow); }), "Esc closes the report window");
    expect(waitFor(std::chrono::seconds(5), [&] { return IsWindowEnabled(dialog) != FALSE; }),
           "the dialog takes input again after the report window closed");
    expect(checkStates(dialog) == "1111", "the selection stays after the run");
    expect(lines(browserLog).empty(), "the user's browser was never asked");

    exitAndWait(dialog, process);
    std::printf("PASS\n");
    return 0;
}

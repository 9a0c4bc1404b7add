// sondrik-desktop.exe: the test-selection dialog for Windows, native Win32 from the resource script
// (resources/windows). The Start menu's shortcut starts it; `sondrik.exe --run` is the terminal program.
// With --watch (the Start menu's "Zav Network Watch") it shows the live watch of the network alone.
#include "app/runner/TestRun.h"
#include "app/windows/CSondrikDlg.h"
#include "app/windows/CWatchDialog.h"
#include "platform/StartupError.h"
#include "platform/SystemServices.h"
#include "platform/WorkingFolder.h"
#include "platform/win32/WideText.h"
#include "resources/Settings.h"
#include "zav/EventLog.h"

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <string>
#include <string_view>

namespace {

// Whether the command line asks for the watch. Anything else on it is passed over, as before.
bool watchAsked()
{
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr)
        return false;
    bool watch = false;
    for (int i = 1; i < count; ++i)
        watch = watch || std::wstring_view(arguments[i]) == L"--watch";
    LocalFree(arguments);
    return watch;
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                        ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS | ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    try {
        // Started by the Start menu's shortcut, in the installation folder: the user's own folder.
        platform::leaveInstallationFolder();
        const platform::SystemServices system;
        if (watchAsked()) {
            // The event source, registered, as the dialog makes it when it opens: the watch's
            // transport reports to the system log as the tests' do.
            zav::createEventLog("sondrik", true, system.services());
            app::CWatchDialog watch(instance, system.services());
            watch.doModal(nullptr);
            return 0;
        }
        app::CSondrikDlg dialog(instance, system.services(), settings::helpPagesPath());
        dialog.doModal();
    } catch (const platform::StartupError& error) {
        const std::string text =
            std::string("sondrik could not start: ") + error.what + " (error " + std::to_string(error.error) + ")";
        MessageBoxW(nullptr, platform::wideFromUtf8(text).c_str(), platform::wideFromUtf8(app::kMessageCaption).c_str(),
                    MB_ICONERROR | MB_OK);
        return 2;
    }
    return 0;
}

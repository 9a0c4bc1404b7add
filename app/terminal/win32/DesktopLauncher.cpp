// Without arguments sondrik.exe starts the desktop program, sondrik-desktop.exe beside it, and ends
// with its exit status, as the POSIX build does by replacing itself with it.
#include "app/terminal/DesktopLauncher.h"

#include "app/terminal/TerminalRunner.h"
#include "platform/ProgramFile.h"
#include "platform/SystemError.h"

#include <windows.h>

#include <filesystem>
#include <ostream>

namespace app {

std::string desktopProgramPathFor(const std::string& programPath)
{
    return (std::filesystem::path(programPath).parent_path() / "sondrik-desktop.exe").string();
}

int startDesktopProgram(char**, std::ostream& err)
{
    const std::string self = platform::runningProgramFile().value_or(std::string("sondrik.exe"));
    const std::string desktop = desktopProgramPathFor(self);
    std::string commandLine = "\"" + desktop + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessA(desktop.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            err << "sondrik: the desktop program is not installed (" << desktop
                << "); 'sondrik --run' runs the tests in the console\n";
        else
            err << "sondrik: cannot start the desktop program " << desktop << ": "
                << platform::SystemError(static_cast<int>(error)).message() << '\n';
        return kExitUsage;
    }
    ::CloseHandle(process.hThread);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    ::GetExitCodeProcess(process.hProcess, &status);
    ::CloseHandle(process.hProcess);
    // A status a shell cannot hold (an exception code) must not read as success.
    return status > 255 ? 255 : static_cast<int>(status);
}

} // namespace app

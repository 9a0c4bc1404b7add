// Without arguments sondrik.exe starts the desktop program, sondrik-desktop.exe beside it, and ends
// with its exit status, as the POSIX build does by replacing itself with it. Its path is UTF-8 here
// (from GetModuleFileNameW) and goes to CreateProcessW as UTF-16: an installation in a folder named
// outside the ANSI code page starts it as any other.
#include "platform/DesktopLauncher.h"

#include "platform/ProgramFile.h"
#include "platform/SystemError.h"
#include "platform/win32/WideText.h"

#include <windows.h>

#include <ostream>

namespace platform {

std::string desktopProgramPathFor(const std::string& programPath)
{
    const std::size_t separator = programPath.find_last_of("\\/");
    const std::string folder = separator == std::string::npos ? std::string() : programPath.substr(0, separator + 1);
    return folder + "sondrik-desktop.exe";
}

std::optional<int> startDesktopProgram(char**, std::ostream& err)
{
    const std::string self = runningProgramFile().value_or(std::string("sondrik.exe"));
    const std::string desktop = desktopProgramPathFor(self);
    const std::wstring program = wideFromUtf8(desktop);
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            err << "sondrik: the desktop program is not installed (" << desktop
                << "); 'sondrik --run' runs the tests in the console\n";
        else
            err << "sondrik: cannot start the desktop program " << desktop << ": "
                << SystemError(static_cast<int>(error)).message() << '\n';
        return std::nullopt;
    }
    ::CloseHandle(process.hThread);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    ::GetExitCodeProcess(process.hProcess, &status);
    ::CloseHandle(process.hProcess);
    // A status a shell cannot hold (an exception code) must not read as success.
    return status > 255 ? 255 : static_cast<int>(status);
}

} // namespace platform

#include "platform/DesktopLauncher.h"

#include "platform/ProgramFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char* kDesktopProgram = "sondrik-desktop";

} // namespace

std::string desktopProgramPathFor(const std::string& programPath)
{
    return (std::filesystem::path(programPath).parent_path() / kDesktopProgram).string();
}

std::optional<int> startDesktopProgram(char** argv, std::ostream& err)
{
    // The real file, so that a link to sondrik still finds the desktop program beside it.
    const std::string self = runningProgramFile().value_or(std::string());
    const std::string desktop = self.empty() ? std::string(kDesktopProgram) : desktopProgramPathFor(self);
    // The windows carry the command's name: Qt names their class after argv[0].
    argv[0] = const_cast<char*>("sondrik");
    if (self.empty())
        ::execvp(desktop.c_str(), argv); // no /proc: as the shell would find it
    else
        ::execv(desktop.c_str(), argv);
    const int error = errno;
    if (error == ENOENT)
        err << "sondrik: the desktop program is not installed (" << desktop
            << "; it comes in the package sondrik-desktop); 'sondrik --run' runs the tests in the terminal\n";
    else
        err << "sondrik: cannot start the desktop program " << desktop << ": " << std::strerror(error) << '\n';
    return std::nullopt;
}

} // namespace platform

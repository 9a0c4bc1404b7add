#include "app/terminal/DesktopLauncher.h"

#include "app/terminal/TerminalRunner.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits.h>
#include <ostream>
#include <unistd.h>

namespace {

constexpr const char* kDesktopProgram = "sondrik-desktop";

// The running program's own file, with every symbolic link on the way resolved, so that a link
// to sondrik still finds the desktop program beside the real file.
std::string ownProgramPath()
{
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer)
        return {};
    return std::string(buffer, static_cast<std::size_t>(length));
}

} // namespace

std::string desktopProgramPathFor(const std::string& programPath)
{
    return (std::filesystem::path(programPath).parent_path() / kDesktopProgram).string();
}

int startDesktopProgram(char** argv, std::ostream& err)
{
    const std::string self = ownProgramPath();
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
    return kExitUsage;
}

// The desktop program for Windows is a program of its own that is not built yet: without
// arguments sondrik.exe says so and points to the console's way of running the tests.
#include "app/terminal/DesktopLauncher.h"

#include "app/terminal/TerminalRunner.h"

#include <filesystem>
#include <ostream>

std::string desktopProgramPathFor(const std::string& programPath)
{
    return (std::filesystem::path(programPath).parent_path() / "sondrik-desktop.exe").string();
}

int startDesktopProgram(char**, std::ostream& err)
{
    err << "sondrik: the desktop program is not there on Windows yet; 'sondrik --run' runs the tests in the "
           "console\n";
    return kExitUsage;
}

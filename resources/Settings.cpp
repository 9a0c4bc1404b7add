#include "resources/Settings.h"

#include <filesystem>
#include <optional>
#include <limits.h>
#include <unistd.h>

namespace settings {
namespace {

// The running program's file. The kernel's link names the file itself, with every symbolic link on
// the way resolved, so "bin/.." leads to the real installation even when sondrik was started through
// a link. Nothing without /proc.
std::optional<std::string> runningProgram()
{
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer)
        return std::nullopt;
    return std::string(buffer, static_cast<std::size_t>(length));
}

// A file the installation puts at `fromBindir`, relative to the folder of the program.
std::string besideProgram(const std::string& programPath, const char* fromBindir)
{
    const std::filesystem::path program(programPath);
    return (program.parent_path() / fromBindir).lexically_normal().string();
}

} // namespace

std::string portListerPathFor(const std::string& programPath)
{
    // SONDRIK_PORT_LISTER_FROM_BINDIR: the lister's path relative to the folder of the program,
    // worked out by the build from the install folders ("../libexec/sondrik/portlist").
    return besideProgram(programPath, SONDRIK_PORT_LISTER_FROM_BINDIR);
}

std::string portListerPath()
{
    const std::optional<std::string> program = runningProgram();
    // No /proc: the lister where the installation put it.
    return program ? portListerPathFor(*program) : std::string(SONDRIK_PORT_LISTER_INSTALLED);
}

std::string helpPagesPathFor(const std::string& programPath)
{
    // SONDRIK_HELP_FROM_BINDIR: "../share/sondrik/help", worked out by the build like the lister's.
    return besideProgram(programPath, SONDRIK_HELP_FROM_BINDIR);
}

std::string helpPagesPath()
{
    const std::optional<std::string> program = runningProgram();
    return program ? helpPagesPathFor(*program) : std::string(SONDRIK_HELP_INSTALLED);
}

} // namespace settings

#include "resources/Settings.h"

#include <filesystem>
#include <limits.h>
#include <unistd.h>

namespace settings {

std::string portListerPathFor(const std::string& programPath)
{
    // SONDRIK_PORT_LISTER_FROM_BINDIR: the lister's path relative to the folder of the program,
    // worked out by the build from the install folders ("../libexec/sondrik/portlist").
    const std::filesystem::path program(programPath);
    return (program.parent_path() / SONDRIK_PORT_LISTER_FROM_BINDIR).lexically_normal().string();
}

std::string portListerPath()
{
    char buffer[PATH_MAX];
    // The kernel's link names the program file itself, with every symbolic link on the way resolved,
    // so "bin/.." below leads to the real installation even when sondrik was started through a link.
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer)
        return SONDRIK_PORT_LISTER_INSTALLED; // no /proc: the lister where the installation put it
    return portListerPathFor(std::string(buffer, static_cast<std::size_t>(length)));
}

} // namespace settings

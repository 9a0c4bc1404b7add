// The running program's own file, as the system knows it: with every symbolic link on the way
// resolved, so that a program started through a link finds what its installation put beside the
// real file.
#pragma once

#include <optional>
#include <string>

namespace platform {

// Its full path; none when the system cannot say (no /proc here).
std::optional<std::string> runningProgramFile();

} // namespace platform

// `sondrik` without arguments starts the desktop program, which is a program of its own,
// `sondrik-desktop` beside `sondrik`, so that the terminal program loads no toolkit and a headless
// PC needs none installed. The desktop program comes in a package of its own (sondrik-desktop).
// Here it replaces this process (posix/); Windows starts it and waits for it (win32/).
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

namespace platform {

// Where the desktop program lies for a program file at `programPath`: in the same folder.
std::string desktopProgramPathFor(const std::string& programPath);

// Starts the desktop program in this program's stead, handing it the arguments, and gives the exit
// status to end with; none when it could not be started, after telling `err` why.
std::optional<int> startDesktopProgram(char** argv, std::ostream& err);

} // namespace platform

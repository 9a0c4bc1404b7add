// `sondrik` without arguments starts the desktop program, which is a program of its own,
// `sondrik-desktop` beside `sondrik`, so that the terminal program loads no toolkit and a headless
// PC needs none installed. The desktop program comes in a package of its own (sondrik-desktop).
#pragma once

#include <iosfwd>
#include <string>

namespace app {

// Where the desktop program lies for a program file at `programPath`: in the same folder.
std::string desktopProgramPathFor(const std::string& programPath);

// Replaces this process with the desktop program, handing it the arguments; returns only when it
// could not be started, after telling `err` why, with the exit status to end with.
int startDesktopProgram(char** argv, std::ostream& err);

} // namespace app

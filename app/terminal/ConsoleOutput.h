// How the findings and the progress line go to this program's console: colour when the user wants
// it and the console shows it, the width to wrap at, and the progress line where standard error is
// a console that takes control sequences. One implementation per system: a terminal's ioctl and
// TERM (posix/), the Windows console with its virtual terminal sequences (win32/).
#pragma once

#include "app/terminal/CommandLine.h"
#include "app/terminal/TerminalRunner.h"

namespace app {

TerminalOutput consoleOutput(CommandLine::Colour colour);

} // namespace app

// How the findings and the progress line go to this program's console: colour when the user wants
// it and the console shows it, the width to wrap at, and the progress line where standard error is
// a console that takes control sequences and is no dumb terminal. What the streams are comes from
// platform/ConsoleStream.h.
#pragma once

#include "app/terminal/CommandLine.h"
#include "app/terminal/TerminalRunner.h"

namespace app {

TerminalOutput consoleOutput(CommandLine::Colour colour);

} // namespace app

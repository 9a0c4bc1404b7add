// Whether the findings are coloured: --color=always or never decides; auto colours them on a
// terminal unless NO_COLOR is set and not empty (no-color.org) or the terminal is a dumb one.
#pragma once

#include "app/terminal/CommandLine.h"

namespace app {

// `noColour` and `term`: the values of NO_COLOR and TERM, null when unset.
bool colourWanted(CommandLine::Colour choice, bool outputIsTerminal, const char* noColour, const char* term);

} // namespace app

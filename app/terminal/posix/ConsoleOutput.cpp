#include "app/terminal/ConsoleOutput.h"

#include "app/terminal/ColourChoice.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sys/ioctl.h>
#include <unistd.h>

namespace app {

namespace {

bool isDumbTerminal()
{
    const char* term = std::getenv("TERM");
    return term != nullptr && std::strcmp(term, "dumb") == 0;
}

std::size_t columnsOf(int descriptor)
{
    winsize size{};
    if (::ioctl(descriptor, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 0;
}

} // namespace

TerminalOutput consoleOutput(CommandLine::Colour colour)
{
    TerminalOutput output{std::cout, std::cerr};
    const bool outputIsTerminal = ::isatty(STDOUT_FILENO) == 1;
    output.colour = colourWanted(colour, outputIsTerminal, std::getenv("NO_COLOR"), std::getenv("TERM"));
    if (outputIsTerminal)
        output.width = columnsOf(STDOUT_FILENO);
    // The progress line is drawn over with terminal controls that a dumb terminal lacks.
    if (::isatty(STDERR_FILENO) == 1 && !isDumbTerminal()) {
        output.progress = true;
        output.progressWidth = columnsOf(STDERR_FILENO);
    }
    return output;
}

} // namespace app

#include "app/terminal/ConsoleOutput.h"

#include "app/terminal/ColourChoice.h"
#include "platform/ConsoleStream.h"

#include <cstdlib>
#include <iostream>
#include <string_view>

namespace app {

namespace {

bool isDumbTerminal()
{
    const char* term = std::getenv("TERM");
    return term != nullptr && std::string_view(term) == "dumb";
}

} // namespace

TerminalOutput consoleOutput(CommandLine::Colour colour)
{
    TerminalOutput output{std::cout, std::cerr};
    const platform::ConsoleStream out = platform::prepareStandardOutput();
    // --color=always writes colour to a file or a pipe; to a console that shows no sequences (an
    // old Windows console) it writes none, since they would show as text.
    output.colour = colourWanted(colour, out.takesSequences, std::getenv("NO_COLOR"), std::getenv("TERM")) &&
                    (out.takesSequences || !out.isConsole);
    if (out.isConsole)
        output.width = out.columns;
    // The progress line is drawn over with controls that a dumb terminal lacks.
    const platform::ConsoleStream err = platform::prepareStandardError();
    if (err.takesSequences && !isDumbTerminal()) {
        output.progress = true;
        output.progressWidth = err.columns;
    }
    return output;
}

} // namespace app

#include "app/terminal/ColourChoice.h"

#include <string_view>

namespace app {

bool colourWanted(CommandLine::Colour choice, bool outputIsTerminal, const char* noColour, const char* term)
{
    switch (choice) {
    case CommandLine::Colour::Always:
        return true;
    case CommandLine::Colour::Never:
        return false;
    case CommandLine::Colour::Auto:
        break;
    }
    const bool noColourSet = noColour != nullptr && *noColour != '\0';
    const bool dumb = term != nullptr && std::string_view(term) == "dumb";
    return outputIsTerminal && !noColourSet && !dumb;
}

} // namespace app

#include "app/desktop/DesktopProgram.h"

#include "app/desktop/CSondrikApp.h"

#include <cstdlib>
#include <ostream>

namespace app {

namespace {

constexpr int kExitNoDisplay = 2; // as a usage error: the user asked for what cannot be done here

bool isSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// An X or Wayland display, or a Qt platform named outright (such as "offscreen").
bool hasDisplay()
{
    return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("QT_QPA_PLATFORM");
}

} // namespace

int runDesktop(int& argc, char** argv, const platform::Services& services, std::ostream& err)
{
    if (!hasDisplay()) {
        err << "sondrik: there is no display to show the dialog on; 'sondrik --run' runs the tests in the terminal\n";
        return kExitNoDisplay;
    }
    CSondrikApp::prepareProcess(err);
    CSondrikApp app(argc, argv);
    app.initInstance(services);
    return 0;
}

} // namespace app

#include "app/desktop/DesktopProgram.h"

#include "app/desktop/CSondrikApp.h"
#include "common/ControlCharacters.h"

#include <cstdlib>
#include <ostream>
#include <string_view>

namespace app {

namespace {

constexpr int kExitNoDisplay = 2; // as a usage error: the user asked for what cannot be done here
constexpr int kExitUsage = 2;

constexpr std::string_view kUsage =
    "Usage: sondrik-desktop\n"
    "       sondrik-desktop --watch\n"
    "       sondrik-desktop --help\n"
    "\n"
    "Opens the test-selection dialog: choose the tests that check whether this PC is set up\n"
    "for a Zav network (network settings, hub, firewall echo, answering applications), run\n"
    "them and read the report, which is also written to zavtest.html in the current\n"
    "directory. 'sondrik --run' runs the same tests in a terminal ('sondrik --help').\n"
    "\n"
    "--watch opens the Zav Network Watch instead: the applications on the network, live,\n"
    "as 'sondrik --watch' shows them in a terminal.\n"
    "\n"
    "Exit status: 0 the window was closed, 2 a usage error or no display to show it on.\n";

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

int runDesktop(int& argc, char** argv, const platform::Services& services, std::ostream& out, std::ostream& err)
{
    // The program takes no arguments but --watch: whatever else is given is answered here, on the
    // terminal it was typed in, rather than by a window.
    bool watch = false;
    if (argc > 1) {
        const std::string_view arg = argv[1];
        if (arg == "--help" || arg == "-h") {
            out << kUsage;
            return 0;
        }
        watch = arg == "--watch" && argc == 2;
        if (!watch) {
            const std::string_view wrong = arg == "--watch" ? std::string_view(argv[2]) : arg;
            err << "sondrik-desktop: unknown argument '" << common::escapeControlCharacters(wrong)
                << "'\nTry 'sondrik-desktop --help'.\n";
            return kExitUsage;
        }
    }
    if (!hasDisplay()) {
        err << (watch ? "sondrik: there is no display to show the watch on; 'sondrik --watch' watches in the terminal\n"
                      : "sondrik: there is no display to show the dialog on; 'sondrik --run' runs the tests in the "
                        "terminal\n");
        return kExitNoDisplay;
    }
    CSondrikApp::prepareProcess(err);
    CSondrikApp app(argc, argv);
    if (watch)
        app.watchNetwork(services);
    else
        app.initInstance(services);
    return 0;
}

} // namespace app

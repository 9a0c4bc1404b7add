// sondrik: diagnostics for a PC on a Zav home-automation network.
// `--run` runs the tests in the terminal; without arguments it starts the desktop program,
// sondrik-desktop, which opens the test-selection dialog. This program links no toolkit.
#include "app/runner/TestCatalog.h"
#include "app/terminal/ColourChoice.h"
#include "app/terminal/CommandLine.h"
#include "app/terminal/ConsoleOutput.h"
#include "app/terminal/TerminalRunner.h"
#include "app/terminal/watch/WatchRunner.h"
#include "platform/DesktopLauncher.h"
#include "platform/InterruptHandler.h"
#include "platform/StartupError.h"
#include "platform/SystemServices.h"
#include "platform/WorkingFolder.h"
#include "resources/Settings.h"
#include "zav/EventLog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <string>
#include <system_error>
#include <vector>

namespace app {
namespace {

int run(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::vector<std::string_view> testKeys;
    for (const TestKind& kind : testCatalog())
        testKeys.push_back(kind.key);

    const CommandLine commandLine = parseCommandLine(args, testKeys);
    const platform::SystemServices system;
    const platform::Services& services = system.services();
    switch (commandLine.mode) {
    case CommandLine::Mode::Help:
        std::cout << usageText(testKeys);
        return kExitPassed;
    case CommandLine::Mode::Version:
        std::cout << "sondrik " SONDRIK_VERSION "\n";
        return kExitPassed;
    case CommandLine::Mode::UsageError:
        std::cerr << "sondrik: " << commandLine.error << "\nTry 'sondrik --help'.\n";
        return kExitUsage;
    case CommandLine::Mode::Desktop:
        return platform::startDesktopProgram(argv, std::cerr).value_or(kExitUsage);
    case CommandLine::Mode::Run:
    case CommandLine::Mode::Watch:
        break;
    }

    // `sondrik.exe --run` typed in the installation folder, where users may not write, reports in
    // the user's own folder, as the desktop program does (it says where). A --report path is taken
    // from where the user typed it.
    if (!commandLine.reportPath)
        platform::leaveInstallationFolder();
    // The event source, registered, as the dialog makes it when it opens: the messaging library
    // reports to the system log in this mode too.
    zav::createEventLog("sondrik", true, services);
    const platform::InterruptHandler interrupts(services.cancel);
    if (commandLine.mode == CommandLine::Mode::Watch)
        return runWatch(commandLine, services, consoleOutput(commandLine.colour));
    const RunIdentity identity{SONDRIK_VERSION, platform::SystemServices::settingsStore(), settings::helpPagesPath()};
    return runInTerminal(commandLine, services, consoleOutput(commandLine.colour), identity);
}

} // namespace
} // namespace app

// A start-up that runs out of descriptors or memory ends with one line that says so, not an abort.
int main(int argc, char** argv)
{
    try {
        return app::run(argc, argv);
    } catch (const platform::StartupError& failure) {
        std::fprintf(stderr, "sondrik: %s: %s\n", failure.what, std::strerror(failure.error));
    } catch (const std::bad_alloc&) {
        std::fputs("sondrik: out of memory\n", stderr);
    } catch (const std::system_error& error) {
        std::fprintf(stderr, "sondrik: %s\n", error.what());
    }
    return app::kExitCannotStart;
}

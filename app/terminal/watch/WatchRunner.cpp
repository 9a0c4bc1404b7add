#include "app/terminal/watch/WatchRunner.h"

#include "app/terminal/CommandLine.h"
#include "app/render/FindingsPrinter.h"
#include "app/watchview/EventStream.h"
#include "app/terminal/watch/TableView.h"
#include "diagnostics/TransportFindings.h"
#include "platform/CancelSignal.h"
#include "platform/Console.h"
#include "platform/Services.h"
#include "report/CheckBox.h"
#include "report/zavTest.h"
#include "watch/WatchSession.h"

#include <ostream>

namespace app {

namespace {

// Holds the findings the network tests give for a transport that cannot be had.
class TransportFindings final : public report::zavTest {
public:
    TransportFindings() : zavTest(box_) {}
    bool run() override { return false; }

private:
    report::FixedCheckBox box_{true};
};

int cannotJoin(const zav::UDPFailure& failure, const TerminalOutput& output)
{
    output.err << "sondrik: cannot join the Zav network\n";
    if (failure.step == zav::UDPFailureStep::SocketLibraryUnavailable ||
        failure.step == zav::UDPFailureStep::SocketLibraryVersion) {
        output.err << "The socket library (version 2.2) is not available.\n";
        return kExitStopped;
    }
    TransportFindings findings;
    diagnostics::reportTransportFailure(findings, failure);
    printFindings(output.err, findings.entries(), PrintStyle{output.colour, output.width});
    return kExitStopped;
}

} // namespace

int runWatch(const CommandLine& commandLine, const platform::Services& services, TerminalOutput output)
{
    // A reader that goes away (`| head`) ends the watch, which then still leaves the network.
    platform::ignoreBrokenPipe();
    const watch::SystemClock clock;
    watch::WatchOptions options;
    options.sendRequest = !commandLine.noRequest;
    options.duration = commandLine.watchSeconds;
    options.maxSources = commandLine.maxSources;
    watch::WatchSession session(services, clock, options);

    watch::WatchResult result;
    if (commandLine.json || !platform::outputIsConsole()) {
        EventStream stream(output.out, clock, commandLine.json);
        result = session.run(stream, services.cancel.waitHandle());
    } else {
        platform::ConsoleKeys keys;
        platform::ConsoleResizes resizes;
        platform::WakeSet wake;
        wake.add(services.cancel.waitHandle());
        wake.add(keys.waitHandle());
        wake.add(resizes.waitHandle());
        const platform::WaitHandle handle = wake.waitHandle().none() ? services.cancel.waitHandle() : wake.waitHandle();
        TableView view(output.out, clock, output.colour, keys, resizes);
        result = session.run(view, handle);
    }
    if (!result.joined)
        return cannotJoin(result.failure, output);
    return kExitPassed;
}

} // namespace app

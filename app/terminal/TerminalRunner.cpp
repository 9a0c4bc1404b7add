#include "app/terminal/TerminalRunner.h"

#include "app/render/FindingsPrinter.h"
#include "app/render/JsonFindings.h"
#include "app/runner/RunSession.h"
#include "app/runner/RunSummary.h"
#include "app/terminal/CommandLine.h"
#include "app/terminal/TerminalProgress.h"
#include "common/ControlCharacters.h"
#include "common/Utf8Path.h"
#include "platform/HostName.h"
#include "platform/Services.h"
#include "platform/WorkingDirectory.h"
#include "report/ReportFormat.h"
#include "resources/TextLookup.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

namespace app {

using report::ReportEntry;
using report::ReportEntryKind;
using resources::loadText;

namespace {

Selection chosenTests(const CommandLine& commandLine)
{
    if (!commandLine.tests)
        return allTests();
    return Selection(commandLine.tests->begin(), commandLine.tests->end());
}

// The report file as the user reads its name: absolute, since the run may have been started from
// anywhere.
std::string reportLocation(const std::string& reportPath)
{
    const std::filesystem::path path = common::pathFromUtf8(reportPath);
    if (path.is_absolute())
        return common::utf8Of(path.lexically_normal());
    const std::optional<std::string> directory = platform::workingDirectory();
    if (!directory)
        return reportPath;
    return common::utf8Of((common::pathFromUtf8(*directory) / path).lexically_normal());
}

// Where this run writes its report: --report's path, none for --no-report (an empty path), or
// zavtest.html in the current directory.
std::string reportPathOf(const CommandLine& commandLine)
{
    if (commandLine.noReport)
        return {};
    return commandLine.reportPath.value_or(std::string(report::kReportFileName));
}

// -q: each test's errors under its heading, with the notes that follow them, nothing else of the
// findings.
bool printErrors(std::ostream& out, const TestFindings& test, const PrintStyle& style)
{
    const std::span<const ReportEntry> entries = test.entries;
    std::vector<ReportEntry> shown;
    std::vector<AdviceNote> notes;
    const bool heading = !entries.empty() && entries.front().kind == ReportEntryKind::Heading;
    if (heading)
        shown.push_back(entries.front());
    for (std::size_t index = 0; index < entries.size(); ++index) {
        if (entries[index].kind != ReportEntryKind::Error)
            continue;
        shown.push_back(entries[index]);
        for (const AdviceNote& note : test.notes)
            if (note.afterEntry == index)
                notes.push_back(AdviceNote{note.textNumber, note.text, shown.size() - 1});
    }
    if (shown.size() == (heading ? 1u : 0u))
        return false;
    printFindings(out, shown, style, {}, notes);
    return true;
}

} // namespace

int runInTerminal(const CommandLine& commandLine, const platform::Services& systemServices, TerminalOutput output,
                  const RunIdentity& identity)
{
    const std::string startTime = rfc3339Now();
    // The tests tell their waits to the progress line, when there is one; it outlives the session.
    TerminalProgress progress(output.err, output.progressWidth);
    RunSession session(systemServices, testCatalog(), output.progress ? progress : platform::noProgress());
    const auto kinds = session.kinds();

    std::optional<ProgressTicker> ticker;
    RunSession::Watch watch;
    if (output.progress) {
        ticker.emplace(progress);
        watch.testStarted = [&progress, kinds](std::size_t index) { progress.testStarted(kinds[index].name); };
    }
    const std::string reportPath = reportPathOf(commandLine);
    const RunFindings findings = session.run(chosenTests(commandLine), reportPath, watch);
    if (ticker)
        ticker->stop(); // the line goes before anything is printed
    if (findings.failure) {
        output.err << "sondrik: the tests could not be run: " << *findings.failure << '\n';
        return kExitCannotStart;
    }
    if (findings.reportError) {
        // The dialog's words name zavtest.html; a path of the user's own is named as given.
        const std::string shown = commandLine.reportPath ? "Unable to create report file " +
                                                               common::escapeControlCharacters(*commandLine.reportPath)
                                                         : findings.reportError->text;
        output.err << "sondrik: " << findings.reportError->caption << ": " << shown << ": "
                   << findings.reportError->reason << '\n';
    }

    const RunResult& result = findings.run;
    if (result.outcome == RunOutcome::Cancelled) {
        output.err << "sondrik: cancelled; no report was written\n";
        return kExitCancelled;
    }

    if (commandLine.json) {
        const RunDescription run{identity.version,
                                 platform::hostName(),
                                 startTime,
                                 identity.settingsStore,
                                 reportPath.empty() ? std::string() : reportLocation(reportPath),
                                 result.outcome == RunOutcome::ReportWritten};
        output.out << findingsJson(run, findings.tests) << std::flush;
    } else {
        const PrintStyle style{output.colour, output.width};
        bool printed = !commandLine.quiet;
        if (commandLine.quiet) {
            for (const TestFindings& test : findings.tests)
                printed = printErrors(output.out, test, style) || printed;
        } else {
            printTitle(output.out, loadText(155), style);
            for (const TestFindings& test : findings.tests) {
                printFindings(output.out, test.entries, style, identity.helpPages, test.notes);
                if (test.outcome.state == TestOutcome::State::Ran)
                    printResults(output.out, *test.results, style);
            }
        }
        output.out << (printed ? "\n" : "") << summaryLine(kinds, findings.tests, output.colour) << '\n';
    }

    if (result.outcome == RunOutcome::ReportNotCreated)
        return kExitReportNotWritten; // the error is printed; the previous report is as it was
    if (result.outcome == RunOutcome::ReportWritten && !commandLine.json && !commandLine.quiet)
        output.out << "\nReport written to " << common::escapeControlCharacters(reportLocation(reportPath)) << '\n';
    return result.stopped ? kExitStopped : kExitPassed;
}

} // namespace app

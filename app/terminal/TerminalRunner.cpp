#include "app/terminal/TerminalRunner.h"

#include "app/runner/TestCatalog.h"
#include "app/runner/TestRun.h"
#include "app/terminal/CommandLine.h"
#include "app/terminal/FindingsPrinter.h"
#include "app/terminal/TerminalProgress.h"
#include "platform/Services.h"
#include "report/CheckBox.h"
#include "report/ReportFormat.h"
#include "report/TextLoader.h"
#include "report/zavTest.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

namespace {

bool isChosen(const CommandLine& commandLine, std::string_view key)
{
    if (!commandLine.tests)
        return true;
    const auto& chosen = *commandLine.tests;
    return std::find(chosen.begin(), chosen.end(), key) != chosen.end();
}

std::string reportLocation()
{
    std::error_code error;
    const auto directory = std::filesystem::current_path(error);
    if (error)
        return std::string(report::kReportFileName);
    return (directory / report::kReportFileName).string();
}

} // namespace

int runInTerminal(const CommandLine& commandLine, const platform::Services& services, TerminalOutput output)
{
    const auto catalog = testCatalog();
    // The tests tell their waits to the progress line, when there is one; it outlives them.
    TerminalProgress progress(output.err, output.progressWidth);
    const platform::Services runServices = output.progress ? platform::withProgress(services, progress) : services;
    // The check boxes outlive the tests that refer to them.
    std::vector<std::unique_ptr<FixedCheckBox>> checkBoxes;
    std::vector<std::unique_ptr<zavTest>> tests;
    for (const TestKind& kind : catalog) {
        checkBoxes.push_back(std::make_unique<FixedCheckBox>(isChosen(commandLine, kind.key)));
        tests.push_back(kind.create(*checkBoxes.back(), runServices));
    }

    std::optional<ProgressTicker> ticker;
    TestStartHandler onTestStart;
    if (output.progress) {
        ticker.emplace(progress);
        onTestStart = [&progress, catalog](std::size_t index) { progress.testStarted(catalog[index].name); };
    }
    const RunResult result = runTests(
        tests, services.cancel,
        [&output, &ticker](std::string_view text, std::string_view caption, std::string_view reason) {
            if (ticker)
                ticker->stop(); // the line goes before the message is printed
            output.err << "sondrik: " << caption << ": " << text << ": " << reason << '\n';
        },
        std::string(report::kReportFileName), onTestStart);
    if (ticker)
        ticker->stop();

    if (result.outcome == RunOutcome::Cancelled) {
        output.err << "sondrik: cancelled; no report was written\n";
        return kExitCancelled;
    }

    const PrintStyle style{output.colour, output.width};
    printTitle(output.out, loadText(155), style);
    for (const auto& test : tests)
        printFindings(output.out, test->entries(), style);

    if (result.outcome == RunOutcome::ReportNotCreated)
        return kExitReportNotWritten; // the error is printed; the previous report is as it was
    output.out << "\nReport written to " << reportLocation() << '\n';
    return result.stopped ? kExitStopped : kExitPassed;
}

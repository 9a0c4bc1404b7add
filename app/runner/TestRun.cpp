#include "app/runner/TestRun.h"

#include "app/render/ReportFile.h"
#include "platform/CancelSignal.h"
#include "platform/OutputFile.h"
#include "report/zavTest.h"
#include "resources/TextLookup.h"

#include <vector>

namespace app {

using report::zavTest;
using resources::loadText;

namespace {

constexpr int kTitleText = 155;

RunResult reportNotCreated(RunResult result, platform::SystemError error, const ReportErrorHandler& onReportError)
{
    result.outcome = RunOutcome::ReportNotCreated;
    if (onReportError)
        onReportError(kReportErrorText, kMessageCaption, error.message());
    return result;
}

} // namespace

RunResult runTests(std::span<const std::unique_ptr<zavTest>> tests, const platform::CancelSignal& cancel,
                   const ReportErrorHandler& onReportError, const std::string& reportPath,
                   const TestStartHandler& onTestStart)
{
    RunResult result;

    // Every test is cleared, selected or not, so the report holds this run's findings only.
    for (const auto& test : tests)
        test->clearEntries();

    for (std::size_t index = 0; index < tests.size(); ++index) {
        if (cancel.isRaised())
            break;
        const auto& test = tests[index];
        if (onTestStart && test->isSelected())
            onTestStart(index);
        if (test->run()) {
            result.stopped = true;
            result.stoppedBy = index;
            break;
        }
    }
    if (cancel.isRaised()) {
        result.outcome = RunOutcome::Cancelled;
        return result;
    }

    if (reportPath.empty()) {
        result.outcome = RunOutcome::ReportNotAsked;
        return result;
    }
    // The file replaces the previous report only once it is complete.
    platform::OutputFile file(reportPath);
    if (!file.isOpen())
        return reportNotCreated(result, file.openError(), onReportError);
    // Tests that were not selected, or came after the one that stopped the run, have no entries.
    std::vector<TestFindings> findings;
    for (const auto& test : tests)
        findings.push_back(TestFindings{{}, {}, {}, test->entries(), &test->results(), {}});
    // The bytes are kept for the front end that shows them.
    std::string bytes = reportFileText(loadText(kTitleText), findings);
    file.write(bytes);
    if (!file.close())
        return reportNotCreated(result, file.error(), onReportError);
    result.reportBytes = std::move(bytes);
    return result;
}

} // namespace app

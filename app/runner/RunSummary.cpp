#include "app/runner/RunSummary.h"

#include "app/runner/TestCatalog.h"
#include "app/runner/TestRun.h"
#include "report/zavTest.h"

#include <string_view>

namespace app {

using report::zavTest;

namespace {

constexpr std::string_view kRed = "\033[1;31m";
constexpr std::string_view kYellow = "\033[1;33m";
constexpr std::string_view kPlain = {};
constexpr std::string_view kReset = "\033[0m";

std::string counted(std::size_t count, std::string_view noun, std::string_view colour, bool useColour)
{
    std::string text = count == 0 ? "no " + std::string(noun) + "s"
                                  : std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
    if (useColour && count > 0 && !colour.empty())
        return std::string(colour) + text + std::string(kReset);
    return text;
}

// "A", "A and B", "A, B and C".
std::string listed(const std::vector<std::string_view>& names)
{
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            out += i + 1 == names.size() ? " and " : ", ";
        out += names[i];
    }
    return out;
}

} // namespace

FindingCounts countFindings(std::span<const std::unique_ptr<zavTest>> tests)
{
    std::vector<TestFindings> findings;
    for (const auto& test : tests)
        findings.push_back(TestFindings{{}, {}, {}, test->entries(), &test->results(), {}});
    return countFindings(findings);
}

std::string summaryLine(std::span<const TestKind> kinds, std::span<const TestOutcome> outcomes,
                        const FindingCounts& counts, bool colour)
{
    std::string line =
        counted(counts.errors, "error", kRed, colour) + ", " + counted(counts.warnings, "warning", kYellow, colour);
    if (counts.advice > 0)
        line += ", " + counted(counts.advice, "note", kPlain, colour);
    std::vector<std::string_view> stopped;
    std::string_view stopper;
    std::vector<std::string_view> notSelected;
    for (std::size_t index = 0; index < outcomes.size() && index < kinds.size(); ++index) {
        switch (outcomes[index].state) {
        case TestOutcome::State::Ran:
            break;
        case TestOutcome::State::NotSelected:
            notSelected.push_back(kinds[index].name);
            break;
        case TestOutcome::State::Stopped:
            stopped.push_back(kinds[index].name);
            if (outcomes[index].stoppedBy < kinds.size())
                stopper = kinds[outcomes[index].stoppedBy].name;
            break;
        }
    }
    if (!stopped.empty())
        line += "; " + listed(stopped) + " not run: stopped by " + std::string(stopper);
    if (!notSelected.empty())
        line += "; " + listed(notSelected) + " not run: not selected";
    return line;
}

std::string summaryLine(std::span<const TestKind> kinds, std::span<const TestFindings> tests, bool colour)
{
    std::vector<TestOutcome> outcomes;
    for (const TestFindings& test : tests)
        outcomes.push_back(test.outcome);
    return summaryLine(kinds, outcomes, countFindings(tests), colour);
}

} // namespace app

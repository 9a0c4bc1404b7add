// What became of each test of a run, and the one line that sums the run up for a person, at a
// terminal and above the report in the desktop window: "2 errors, 1 warning, 3 notes; Firewall and
// Scan for Zav Applications not run: stopped by Hub". General advice (warnings that a healthy
// network shows too) is counted as notes, apart from the warnings.
#pragma once

#include "app/runner/RunFindings.h"

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace report {
class zavTest;
}

namespace app {

struct TestKind;

// As countFindings of the run's findings (app/render/TestFindings.h), straight from the tests.
FindingCounts countFindings(std::span<const std::unique_ptr<report::zavTest>> tests);

// The summary line, without its line feed: the errors and warnings, then the notes when there are
// any. Names the tests that did not run and why.
std::string summaryLine(std::span<const TestKind> kinds, std::span<const TestOutcome> outcomes,
                        const FindingCounts& counts, bool colour);
// The same for the findings of a run session, each test's in the place of its kind.
std::string summaryLine(std::span<const TestKind> kinds, std::span<const TestFindings> tests, bool colour);

} // namespace app

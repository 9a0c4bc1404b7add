// What became of each test of a run, and the one line that sums the run up for a person at a
// terminal: "2 errors, 1 warning; Firewall and Scan for Zav Applications not run: stopped by Hub".
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace report {
class zavTest;
}

namespace app {

struct RunResult;
struct TestKind;

struct TestOutcome {
    enum class State {
        Ran,         // its findings are in the report
        NotSelected, // the user did not choose it
        Stopped,     // an earlier test stopped the run first
    };
    State state = State::Ran;
    bool stoppedRun = false;   // it ran and stopped the run
    std::size_t stoppedBy = 0; // State::Stopped: the place in the list of the test that stopped it
};

// One outcome per test, in list order. `tests` and `kinds` run in parallel.
std::vector<TestOutcome> testOutcomes(std::span<const std::unique_ptr<report::zavTest>> tests, const RunResult& result);

struct FindingCounts {
    std::size_t errors = 0;
    std::size_t warnings = 0;
};
FindingCounts countFindings(std::span<const std::unique_ptr<report::zavTest>> tests);

// The summary line, without its line feed. Names the tests that did not run and why.
std::string summaryLine(std::span<const TestKind> kinds, std::span<const TestOutcome> outcomes,
                        const FindingCounts& counts, bool colour);

} // namespace app

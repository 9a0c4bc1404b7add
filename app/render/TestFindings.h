// What one test of a run found, as the renderers read it: whether it ran, its report entries (the
// layout a person reads) and its typed results (the values a program reads).
#pragma once

#include "report/ReportEntry.h"
#include "report/TestResults.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace app {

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

// A line of advice for this system beside the report's entries, never one of them (the report file
// is the same on every system): on Linux, where to look for what an entry names on Windows.
struct AdviceNote {
    int textNumber = 0;
    std::string text;           // the loaded text with its run-time value, such as a path
    std::size_t afterEntry = 0; // the place among the test's entries of the one it follows

    friend bool operator==(const AdviceNote&, const AdviceNote&) = default;
};

// The entries and results are the test's own: they live as long as the test, until its next run.
struct TestFindings {
    std::string_view key;  // settings, hub, firewall, apps
    std::string_view name; // its heading
    TestOutcome outcome;
    std::span<const report::ReportEntry> entries;
    const report::TestResults* results = nullptr; // never null for a test of the session
    std::vector<AdviceNote> notes;                // in the order of the entries they follow
};

// The errors, the warnings and the general advice (GeneralAdvice.h: warnings that a healthy
// network shows too, counted apart from the others) among the entries of a run's tests.
struct FindingCounts {
    std::size_t errors = 0;
    std::size_t warnings = 0;
    std::size_t advice = 0;
};
FindingCounts countFindings(std::span<const TestFindings> tests);

} // namespace app

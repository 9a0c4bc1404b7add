// The summary line under the findings, and the colour choice of the terminal program.
#include "app/runner/RunSummary.h"
#include "app/runner/TestCatalog.h"
#include "app/runner/TestRun.h"
#include "app/terminal/ColourChoice.h"
#include "platform/CancelSignal.h"
#include "report/CheckBox.h"
#include "report/zavTest.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <memory>

using app::colourWanted;
using app::CommandLine;
using app::countFindings;
using app::RunResult;
using app::runTests;
using app::summaryLine;
using app::testCatalog;
using app::testOutcomes;
using report::CheckBox;
using report::FixedCheckBox;
using report::ReportEntryKind;
using report::zavTest;

namespace {

// A test that, when selected, finds `errors` errors, `warnings` warnings and `advice` warnings of
// general advice (text 161, on static addresses, which every healthy run that reads settings
// shows), and may stop the run.
class CountedTest : public zavTest {
public:
    CountedTest(const CheckBox& checkBox, int errors, int warnings, int advice, bool stops)
        : zavTest(checkBox), errors_(errors), warnings_(warnings), advice_(advice), stops_(stops)
    {}
    bool run() override
    {
        if (!isSelected())
            return false;
        addEntry(ReportEntryKind::Heading, 100, false);
        for (int i = 0; i < errors_; ++i)
            addEntry(ReportEntryKind::Error, 101, false);
        for (int i = 0; i < warnings_; ++i)
            addEntry(ReportEntryKind::Warning, 102, false);
        for (int i = 0; i < advice_; ++i)
            addEntry(ReportEntryKind::Warning, 161, false);
        return stops_;
    }

private:
    int errors_, warnings_, advice_;
    bool stops_;
};

struct TestScript {
    bool selected = true;
    int errors = 0;
    int warnings = 0;
    bool stops = false;
    int advice = 0;
};

struct SummaryCase {
    const char* description;
    std::array<TestScript, 4> tests; // settings, hub, firewall, apps
    bool colour;
    std::string line;
};

void PrintTo(const SummaryCase& c, std::ostream* os)
{
    *os << c.description;
}

class SummaryLine : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(SummaryLine, CountsTheFindingsAndNamesWhatDidNotRun)
{
    const SummaryCase& c = GetParam();
    testing_support::TempDir dir;
    FixedCheckBox boxes[4] = {FixedCheckBox(c.tests[0].selected), FixedCheckBox(c.tests[1].selected),
                              FixedCheckBox(c.tests[2].selected), FixedCheckBox(c.tests[3].selected)};
    std::vector<std::unique_ptr<zavTest>> tests;
    for (std::size_t i = 0; i < 4; ++i)
        tests.push_back(std::make_unique<CountedTest>(boxes[i], c.tests[i].errors, c.tests[i].warnings,
                                                      c.tests[i].advice, c.tests[i].stops));
    platform::CancelSignal cancel;
    const RunResult result = runTests(tests, cancel, {}, (dir / "zavtest.html").string());

    EXPECT_EQ(summaryLine(testCatalog(), testOutcomes(tests, result), countFindings(tests), c.colour), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SummaryLine,
    ::testing::Values(
        SummaryCase{"all ran, nothing found", {}, false, "no errors, no warnings"},
        SummaryCase{"one of each", {{{}, {true, 1, 0, false}, {true, 0, 1, false}, {}}}, false, "1 error, 1 warning"},
        SummaryCase{"the hub stops the run",
                    {{{true, 1, 0, false}, {true, 1, 1, true}, {}, {}}},
                    false,
                    "2 errors, 1 warning; Firewall and Scan for Zav Applications not run: stopped by Hub"},
        SummaryCase{"one not chosen, the last stopped by the one before",
                    {{{}, {false, 0, 0, false}, {true, 0, 3, true}, {}}},
                    false,
                    "no errors, 3 warnings; Scan for Zav Applications not run: stopped by Firewall; Hub not run: not "
                    "selected"},
        SummaryCase{"none chosen",
                    {{{false}, {false}, {false}, {false}}},
                    false,
                    "no errors, no warnings; Network Settings, Hub, Firewall and Scan for Zav Applications not run: "
                    "not selected"},
        SummaryCase{
            "the last test stops: nothing after it", {{{}, {}, {}, {true, 1, 0, true}}}, false, "1 error, no warnings"},
        SummaryCase{"general advice counted apart, as notes",
                    {{{true, 0, 0, false, 2}, {true, 0, 1, false, 1}, {}, {}}},
                    false,
                    "no errors, 1 warning, 3 notes"},
        SummaryCase{"one note, and advice only",
                    {{{true, 0, 0, false, 1}, {}, {}, {}}},
                    false,
                    "no errors, no warnings, 1 note"},
        SummaryCase{"notes beside what did not run",
                    {{{true, 0, 0, false, 1}, {true, 1, 0, true, 1}, {}, {}}},
                    false,
                    "1 error, no warnings, 2 notes; Firewall and Scan for Zav Applications not run: stopped by Hub"},
        SummaryCase{"colour marks the counts that are not zero",
                    {{{true, 2, 0, false}, {}, {}, {}}},
                    true,
                    "\033[1;31m2 errors\033[0m, no warnings"}));

struct ColourCase {
    CommandLine::Colour choice;
    bool terminal;
    const char* noColour; // NO_COLOR, null when unset
    const char* term;
    bool coloured;
};

class ColourChoice : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ColourChoice, FollowsTheOptionThenNoColourThenTheTerminal)
{
    const ColourCase& c = GetParam();
    EXPECT_EQ(colourWanted(c.choice, c.terminal, c.noColour, c.term), c.coloured);
}

using Colour = CommandLine::Colour;
INSTANTIATE_TEST_SUITE_P(Cases, ColourChoice,
                         ::testing::Values(ColourCase{Colour::Auto, true, nullptr, "xterm", true},
                                           ColourCase{Colour::Auto, false, nullptr, "xterm", false},
                                           ColourCase{Colour::Auto, true, "1", "xterm", false},
                                           // Set but empty counts as not set.
                                           ColourCase{Colour::Auto, true, "", "xterm", true},
                                           ColourCase{Colour::Auto, true, nullptr, "dumb", false},
                                           ColourCase{Colour::Auto, true, nullptr, nullptr, true},
                                           ColourCase{Colour::Always, false, "1", "dumb", true},
                                           ColourCase{Colour::Never, true, nullptr, "xterm", false}));

} // namespace

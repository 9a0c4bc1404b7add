#include "app/render/FindingsPrinter.h"

#include "CaseName.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

using app::printFindings;
using app::PrintStyle;
using report::ReportEntry;
using report::ReportEntryKind;

namespace {

std::string printed(const std::vector<ReportEntry>& entries, PrintStyle style = {})
{
    std::ostringstream out;
    printFindings(out, entries, style);
    return out.str();
}

const std::vector<ReportEntry> kSample{
    {ReportEntryKind::Heading, "Firewall", "", false},
    {ReportEntryKind::Link, "More Info", ".\\firewall.html", false},
    {ReportEntryKind::SubHeading, "Winsock", "", false},
    {ReportEntryKind::Info, "Test Passed", "", false},
    {ReportEntryKind::Warning, "Careful", "", false},
    {ReportEntryKind::Error, "Broken", "", true},
};

TEST(FindingsPrinter, EveryKindShowsWithoutColour)
{
    EXPECT_EQ(printed(kSample), "\n"
                                "Firewall\n"
                                "========\n"
                                "    More Info: .\\firewall.html\n"
                                "\n"
                                "  Winsock\n"
                                "    Test Passed\n"
                                "    Warning: Careful\n"
                                "\n"
                                "    Error: Broken\n");
}

// Linux's lines each come right under the entry they follow, wrapped like the findings and with
// their control characters escaped (a path may hold any byte).
TEST(FindingsPrinter, NotesFollowTheirEntries)
{
    const std::vector<app::AdviceNote> notes{{198, "Settings in /tmp/a\x1b[2Jb.reg", 0},
                                             {204, "Look at the firewall", 5}};
    std::ostringstream out;
    printFindings(out, kSample, PrintStyle{false, 30}, {}, notes);
    EXPECT_EQ(out.str(), "\n"
                         "Firewall\n"
                         "========\n"
                         "    Settings in\n"
                         "    /tmp/a\\x1b[2Jb.reg\n"
                         "    More Info: .\\firewall.html\n"
                         "\n"
                         "  Winsock\n"
                         "    Test Passed\n"
                         "    Warning: Careful\n"
                         "\n"
                         "    Error: Broken\n"
                         "    Look at the firewall\n");
}

// A warning that a healthy network shows as well (general advice) is labelled as the summary counts
// it, without the warning's colour; any other warning keeps its label.
TEST(FindingsPrinter, GeneralAdviceIsLabelledAsANote)
{
    ReportEntry advice{ReportEntryKind::Warning, "Not all applications answer", "", false};
    advice.textNumber = 173;
    ReportEntry warning{ReportEntryKind::Warning, "Not 255.255.255.255", "", false};
    warning.textNumber = 137;
    const std::vector<ReportEntry> entries{advice, warning};
    std::ostringstream out;
    printFindings(out, entries, PrintStyle{true, 80}, {}, {});
    EXPECT_EQ(out.str(), "    Note: Not all applications answer\n"
                         "    \033[1;33mWarning: \033[0mNot 255.255.255.255\n");
}

// A terminal user cannot follow the report's ".\\hub.html": the installed page is named instead,
// where there is one. Web addresses, and names that are not a page of that folder, stay as given.
TEST(FindingsPrinter, MoreInfoNamesTheInstalledHelpPage)
{
    // A folder of the test's own (this suite runs on Windows too, without the Linux test helpers).
    struct HelpFolder {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("sondrik-help-" + std::to_string(std::random_device()()));
        HelpFolder() { std::filesystem::create_directory(path); }
        ~HelpFolder() { std::filesystem::remove_all(path); }
        std::filesystem::path operator/(const char* name) const { return path / name; }
    } help;
    std::ofstream(help / "hub.html") << "<html></html>";
    const std::vector<ReportEntry> links{
        {ReportEntryKind::Link, "More Info", ".\\hub.html", false},
        {ReportEntryKind::Link, "More Info", ".\\apps.html", false},
        {ReportEntryKind::Link, "Download", "https://zav.example.org/hub.html", false},
        {ReportEntryKind::Link, "More Info", ".\\..\\hub.html", false},
        {ReportEntryKind::Link, "More Info", ".\\", false},
    };
    std::ostringstream out;
    printFindings(out, links, {}, help.path.string());
    EXPECT_EQ(out.str(), "    More Info: " + (help / "hub.html").string() +
                             "\n"
                             "    More Info: .\\apps.html\n"
                             "    Download: https://zav.example.org/hub.html\n"
                             "    More Info: .\\..\\hub.html\n"
                             "    More Info: .\\\n");
}

TEST(FindingsPrinter, ColourOnlyWhenAsked)
{
    const std::string plain = printed(kSample);
    EXPECT_EQ(plain.find('\033'), std::string::npos);
    const std::string coloured = printed(kSample, {true, 0});
    EXPECT_NE(coloured.find("\033[1;31mError: \033[0mBroken"), std::string::npos);
    EXPECT_NE(coloured.find("\033[1;33mWarning: \033[0mCareful"), std::string::npos);
}

TEST(FindingsPrinter, ControlCharactersFromTheNetworkCannotDriveTheTerminal)
{
    const std::string out = printed({{ReportEntryKind::Info, "Version: \033[2J1.0\r\n", "", false}});
    EXPECT_EQ(out, "    Version: \\x1b[2J1.0\\x0d\\x0a\n");
}

// A terminal takes the C1 control CSI (raw 0x9B, or U+009B in UTF-8) as it takes ESC [.
TEST(FindingsPrinter, C1ControlsAndBytesThatAreNotUtf8AreEscapedToo)
{
    const std::string out = printed({{ReportEntryKind::Info,
                                      "Version: \x9b"
                                      "2J\xc2\x9b"
                                      "31m\xc2\x85 caf\xc3\xa9 \xe9",
                                      "", false},
                                     {ReportEntryKind::Link,
                                      "\xc2\x9b"
                                      "1m",
                                      "\x9b"
                                      "x",
                                      false}});
    EXPECT_EQ(out, "    Version: \\x9b2J\\xc2\\x9b31m\\xc2\\x85 caf\xc3\xa9 \\xe9\n"
                   "    \\xc2\\x9b1m: \\x9bx\n");
}

TEST(FindingsPrinter, LongTextsWrapUnderTheirIndent)
{
    const std::string out =
        printed({{ReportEntryKind::Warning, "aaaa bbbb  cccc dddd eeee ffff gggg", "", false}}, {false, 34});
    EXPECT_EQ(out, "    Warning: aaaa bbbb  cccc dddd\n"
                   "             eeee ffff gggg\n");
}

TEST(FindingsPrinter, LeadingBlanksOfATextAreKept)
{
    EXPECT_EQ(printed({{ReportEntryKind::Info, "    10.0.0.1", "", false}}, {false, 80}), "        10.0.0.1\n");
}

// After a test's entries, what only its results tell; the entries already show the rest.
struct ResultsCase {
    std::string description;
    report::TestResults results;
    std::string printed;
};

void PrintTo(const ResultsCase& c, std::ostream* os)
{
    *os << c.description;
}

class ResultsPrinter : public ::testing::TestWithParam<ResultsCase> {};

TEST_P(ResultsPrinter, ShowsWhatTheEntriesDoNot)
{
    std::ostringstream out;
    app::printResults(out, GetParam().results, PrintStyle{});
    EXPECT_EQ(out.str(), GetParam().printed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResultsPrinter,
    ::testing::Values(
        ResultsCase{"no results", std::monostate{}, ""},
        ResultsCase{"settings", report::SettingsResults{"/etc/zav/registry.reg", {}, {}, {}, {}, {}},
                    "    Settings read from /etc/zav/registry.reg\n"},
        ResultsCase{"a holder with its process and file",
                    report::HubResults{true, report::PortHolder{"zavhub", 4242, "/usr/bin/zavhub"}, false},
                    "    Held by process 4242: /usr/bin/zavhub\n"},
        ResultsCase{"a holder without its file",
                    report::HubResults{true, report::PortHolder{"zavhub", 4242, {}}, false},
                    "    Held by process 4242\n"},
        ResultsCase{"a holder the lister could not see into",
                    report::HubResults{true, report::PortHolder{"", {}, {}}, false}, ""},
        ResultsCase{"a program file named with control characters",
                    report::HubResults{true, report::PortHolder{"x", 7, "/tmp/\x1b[2Jhub"}, false},
                    "    Held by process 7: /tmp/\\x1b[2Jhub\n"},
        ResultsCase{"an echo", report::FirewallResults{true, 1.26}, "    The echo came back after 1.3 ms\n"},
        ResultsCase{"no echo", report::FirewallResults{false, {}}, ""},
        ResultsCase{"a scan", report::ScanResults{{}, 0}, ""}),
    testing_support::nameOf<ResultsCase>);

} // namespace

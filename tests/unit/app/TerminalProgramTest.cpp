// The real program, started as a user starts it.
#include "report/ReportFormat.h"
#include "tests/unit/platform/RegistryStoreFiles.h"

#include "FindingsJson.h"
#include "Program.h"
#include "TempDir.h"
#include "ZavStore.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using testing_support::ProgramOptions;
using testing_support::readFile;
using testing_support::runProgram;
using testing_support::TempDir;

const std::filesystem::path kProgram = SONDRIK_PROGRAM;

// The program runs in `dir`, with a registry store of its own there (missing: an empty registry),
// never the machine's store.
ProgramOptions inFolder(const TempDir& dir)
{
    return ProgramOptions{dir.path(), {"ZAV_REGISTRY=" + (dir / "registry.reg").string()}};
}

TEST(TerminalProgram, NoTestsWritesHeadTitleAndTailAndSaysWhere)
{
    TempDir dir;
    const auto result = runProgram(kProgram, {"--run", "--tests", ""}, inFolder(dir));
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(readFile(dir / "zavtest.html"),
              std::string(report::head()) + report::title("Zav Diagnostics Report") + "</body></html>\n");
    EXPECT_NE(result.out.find("Zav Diagnostics Report"), std::string::npos);
    EXPECT_NE(result.out.find("Report written to " + (dir / "zavtest.html").string()), std::string::npos);
    EXPECT_EQ(result.out.find('\033'), std::string::npos) << "no colour when the output is not a terminal";
}

TEST(TerminalProgram, AReportItMayNotWriteExitsWithThree)
{
    TempDir dir;
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                                 std::filesystem::perms::group_exec |
                                                 std::filesystem::perms::others_read |
                                                 std::filesystem::perms::others_exec);
    // Root ignores file modes: run the program as nobody, who may not create files here.
    const auto result = runProgram(
        "/usr/bin/setpriv",
        {"--reuid=65534", "--regid=65534", "--clear-groups", kProgram.string(), "--run", "--tests", ""}, inFolder(dir));
    EXPECT_EQ(result.exitStatus, 3) << result.err;
    EXPECT_NE(result.err.find("ZavTest: Unable to create report file zavtest.html"), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "zavtest.html"));
}

std::vector<std::string> folderListing(const std::filesystem::path& folder);

const std::string kEmptyReport =
    std::string(report::head()) + report::title("Zav Diagnostics Report") + "</body></html>\n";

// --report PATH writes there, relative to the current directory, and nowhere else.
TEST(TerminalProgram, ReportOptionWritesThereAndNothingInTheCurrentDirectory)
{
    TempDir dir;
    TempDir elsewhere;
    std::filesystem::create_directory(dir / "work");
    std::filesystem::create_directory(dir / "out");
    const ProgramOptions inWork{dir / "work", {"ZAV_REGISTRY=" + (dir / "registry.reg").string()}};

    const auto relative = runProgram(kProgram, {"--run", "--tests", "", "--report", "../out/r.html"}, inWork);
    EXPECT_EQ(relative.exitStatus, 0) << relative.err;
    EXPECT_EQ(readFile(dir / "out" / "r.html"), kEmptyReport);
    EXPECT_NE(relative.out.find("\nReport written to " + (dir / "out" / "r.html").string() + "\n"), std::string::npos)
        << relative.out;

    const auto absolute = runProgram(
        kProgram, {"--run", "--tests", "", "--json", "--report=" + (elsewhere / "a b.html").string()}, inWork);
    EXPECT_EQ(absolute.exitStatus, 0) << absolute.err;
    EXPECT_EQ(readFile(elsewhere / "a b.html"), kEmptyReport);
    const auto document = testing_support::parsedJson(absolute.out);
    EXPECT_EQ(document["report_file"]["path"], (elsewhere / "a b.html").string());
    EXPECT_EQ(document["report_file"]["written"], true);

    EXPECT_EQ(folderListing(dir / "work"), std::vector<std::string>{}) << "nothing is written where the run is";
    EXPECT_EQ(folderListing(dir / "out"), std::vector<std::string>{"r.html"}) << "no temporary file is left";
}

// The same care as for zavtest.html: a file that cannot be made there leaves everything as it was.
TEST(TerminalProgram, ReportOptionThatCannotBeWrittenExitsWithThreeAndNamesThePath)
{
    TempDir dir;
    testing_support::writeFile(dir / "kept.html", "<html>the previous report</html>\n");
    std::filesystem::permissions(dir / "kept.html", std::filesystem::perms::owner_read);
    struct Case {
        std::string path;
        std::string error;
    };
    for (const Case& c : {Case{"missing/r.html", "sondrik: ZavTest: Unable to create report file missing/r.html: No "
                                                 "such file or directory\n"},
                          Case{"kept.html", "sondrik: ZavTest: Unable to create report file kept.html: Permission "
                                            "denied\n"}}) {
        const auto result = runProgram(kProgram, {"--run", "--tests", "", "--report", c.path}, inFolder(dir));
        EXPECT_EQ(result.exitStatus, 3) << c.path;
        EXPECT_EQ(result.err, c.error);
        EXPECT_EQ(result.out.find("Report written"), std::string::npos) << result.out;
    }
    EXPECT_EQ(readFile(dir / "kept.html"), "<html>the previous report</html>\n");
    EXPECT_EQ(folderListing(dir.path()), std::vector<std::string>{"kept.html"});
}

// --no-report: the findings and the summary, no file at all, and the JSON says none was written.
TEST(TerminalProgram, NoReportWritesNothingAndTheJsonSaysSo)
{
    TempDir dir;
    const auto text = runProgram(kProgram, {"--run", "--tests", "", "--no-report"}, inFolder(dir));
    EXPECT_EQ(text.exitStatus, 0) << text.err;
    EXPECT_EQ(text.out, "Zav Diagnostics Report\n\nno errors, no warnings; Network Settings, Hub, Firewall and Scan "
                        "for Zav Applications not run: not selected\n");
    EXPECT_EQ(text.err, "");

    const auto json = runProgram(kProgram, {"--run", "--no-report", "--json", "--tests", ""}, inFolder(dir));
    EXPECT_EQ(json.exitStatus, 0) << json.err;
    EXPECT_EQ(testing_support::schemaFaults(json.out), "") << json.out;
    const auto document = testing_support::parsedJson(json.out);
    EXPECT_EQ(document["report_file"], (nlohmann::json{{"path", ""}, {"written", false}}));

    EXPECT_EQ(folderListing(dir.path()), std::vector<std::string>{});
}

// A user who may not write where they stand (/, a system folder) runs the tests all the same.
TEST(TerminalProgram, NoReportRunsInAFolderTheUserMayNotWrite)
{
    TempDir dir;
    TempDir out;
    std::filesystem::permissions(out.path(), std::filesystem::perms::all);
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                                 std::filesystem::perms::group_exec |
                                                 std::filesystem::perms::others_read |
                                                 std::filesystem::perms::others_exec);
    const std::vector<std::string> asNobody{
        "--reuid=65534", "--regid=65534", "--clear-groups", kProgram.string(), "--run", "--tests", ""};
    auto args = asNobody;
    args.push_back("--no-report");
    const auto none = runProgram("/usr/bin/setpriv", args, inFolder(dir));
    EXPECT_EQ(none.exitStatus, 0) << none.err;
    EXPECT_EQ(none.err, "");

    args = asNobody;
    args.insert(args.end(), {"--report", (out / "zavtest.html").string()});
    const auto elsewhere = runProgram("/usr/bin/setpriv", args, inFolder(dir));
    EXPECT_EQ(elsewhere.exitStatus, 0) << elsewhere.err;
    EXPECT_EQ(readFile(out / "zavtest.html"), kEmptyReport);
    EXPECT_EQ(folderListing(dir.path()), std::vector<std::string>{});
}

// The program only reads the settings store: a run as root, who could write any file, leaves a
// read-only store byte for byte, in both encodings, and puts nothing beside it (no lock, no
// temporary file).
struct ReadOnlyStoreCase {
    const char* name;
    std::string bytes;
};

void PrintTo(const ReadOnlyStoreCase& c, std::ostream* os)
{
    *os << c.name;
}

class TerminalProgramStore : public ::testing::TestWithParam<ReadOnlyStoreCase> {};

std::vector<std::string> folderListing(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST_P(TerminalProgramStore, ARunAsRootLeavesAReadOnlyStoreAsItWas)
{
    TempDir dir;
    TempDir storeDir;
    const std::filesystem::path store = storeDir / "registry.reg";
    testing_support::writeFile(store, GetParam().bytes);
    std::filesystem::permissions(store, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                            std::filesystem::perms::others_read);
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, store.c_str(), old, 0), 0);
    struct stat before {};
    ASSERT_EQ(::stat(store.c_str(), &before), 0);

    const auto result = runProgram(kProgram, {"--run", "--tests", "settings"},
                                   ProgramOptions{dir.path(), {"ZAV_REGISTRY=" + store.string()}});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_NE(readFile(dir / "zavtest.html").find("The Broadcast address is 192.168.1.255"), std::string::npos)
        << "the store was not read";

    EXPECT_EQ(readFile(store), GetParam().bytes);
    struct stat after {};
    ASSERT_EQ(::stat(store.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
    EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
    EXPECT_EQ(folderListing(storeDir.path()), std::vector<std::string>{"registry.reg"});
}

const std::string kSettingsText = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zav]\r\n"
                                  "\"BroadcastAddress\"=\"192.168.1.255\"\r\n\"ListenOnAddress\"=\"ANY_LOCAL\"\r\n";

INSTANTIATE_TEST_SUITE_P(Stores, TerminalProgramStore,
                         ::testing::Values(ReadOnlyStoreCase{"EightBit", kSettingsText},
                                           ReadOnlyStoreCase{"Utf16", registry_test::utf16(kSettingsText, true)}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

struct ExitCase {
    std::vector<std::string> args;
    int status;
    const char* printedPart;
};

void PrintTo(const ExitCase& c, std::ostream* os)
{
    *os << "args:";
    for (const auto& arg : c.args)
        *os << " " << arg;
}

class TerminalProgramExit : public ::testing::TestWithParam<ExitCase> {};

TEST_P(TerminalProgramExit, StatusAndMessage)
{
    TempDir dir;
    const ExitCase& c = GetParam();
    const auto result = runProgram(kProgram, c.args, inFolder(dir));
    EXPECT_EQ(result.exitStatus, c.status);
    EXPECT_NE((result.out + result.err).find(c.printedPart), std::string::npos) << result.out << result.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "zavtest.html")) << "only a run writes a report";
}

INSTANTIATE_TEST_SUITE_P(Cases, TerminalProgramExit,
                         ::testing::Values(ExitCase{{"--help"}, 0, "Usage: sondrik"},
                                           ExitCase{{"--version"}, 0, "sondrik 0."},
                                           ExitCase{{"--run", "--bogus"}, 2, "unknown argument '--bogus'"},
                                           ExitCase{{"--run", "--tests", "nosuch"}, 2, "unknown test 'nosuch'"},
                                           ExitCase{{"--run", "--tests", ","}, 2, "empty name"},
                                           ExitCase{{"--json"}, 2, "--json goes with --run"},
                                           ExitCase{{"--run", "--color=red"}, 2, "auto, always or never"},
                                           ExitCase{{"--run", "--tests", "hbu"}, 2, "did you mean 'hub'?"},
                                           ExitCase{{"--run", "--report", "r.html", "--no-report"},
                                                    2,
                                                    "--report and --no-report cannot go together"},
                                           ExitCase{{"/?"}, 0, "Usage: sondrik"}));

// The output choices, on a run without tests (no test touches the network).
struct OutputCase {
    std::vector<std::string> args;
    std::vector<std::string> environment;
    std::string out; // all of standard output, with the report's folder as DIR
};

void PrintTo(const OutputCase& c, std::ostream* os)
{
    PrintTo(ExitCase{c.args, 0, ""}, os);
}

class TerminalProgramOutput : public ::testing::TestWithParam<OutputCase> {};

TEST_P(TerminalProgramOutput, PrintsTheFindingsTheSummaryAndWhere)
{
    TempDir dir;
    const OutputCase& c = GetParam();
    ProgramOptions options = inFolder(dir);
    options.environment.insert(options.environment.end(), c.environment.begin(), c.environment.end());
    const auto result = runProgram(kProgram, c.args, options);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    std::string expected = c.out;
    if (const auto at = expected.find("DIR"); at != std::string::npos)
        expected.replace(at, 3, dir.path().string());
    EXPECT_EQ(result.out, expected);
    EXPECT_TRUE(std::filesystem::exists(dir / "zavtest.html"));
}

const std::string kNoneRun = "no errors, no warnings; Network Settings, Hub, Firewall and Scan for Zav Applications "
                             "not run: not selected\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalProgramOutput,
    ::testing::Values(OutputCase{{"--run", "--tests", ""},
                                 {},
                                 "Zav Diagnostics Report\n\n" + kNoneRun + "\nReport written to DIR/zavtest.html\n"},
                      OutputCase{{"--run", "--tests", "", "-q"}, {}, kNoneRun},
                      // Colour when asked for, whatever NO_COLOR says and wherever the output goes.
                      OutputCase{{"--run", "--tests", "", "--color=always"},
                                 {"NO_COLOR=1"},
                                 "\033[1mZav Diagnostics Report\033[0m\n\n" + kNoneRun +
                                     "\nReport written to DIR/zavtest.html\n"},
                      OutputCase{{"--run", "--tests", "", "--color=never"},
                                 {"NO_COLOR="},
                                 "Zav Diagnostics Report\n\n" + kNoneRun + "\nReport written to DIR/zavtest.html\n"}));

TEST(TerminalProgram, JsonOfARunWithoutTestsFitsTheSchemaAndNamesWhatDidNotRun)
{
    TempDir dir;
    const auto result = runProgram(kProgram, {"--run", "--tests", "", "--json"}, inFolder(dir));
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(testing_support::schemaFaults(result.out), "") << result.out;
    const auto document = testing_support::parsedJson(result.out);
    ASSERT_TRUE(document.is_object()) << result.out;
    EXPECT_EQ(document["schema_version"], 1);
    EXPECT_EQ(document["settings_store"], (dir / "registry.reg").string());
    EXPECT_EQ(document["report_file"]["path"], (dir / "zavtest.html").string());
    EXPECT_EQ(document["report_file"]["written"], true);
    EXPECT_EQ(document["tests"], nlohmann::json::array());
    EXPECT_EQ(document["applications"], nlohmann::json::array());
    std::vector<std::string> notRun;
    for (const auto& test : document["not_run"]) {
        EXPECT_EQ(test["reason"], "not_selected");
        notRun.push_back(test["key"]);
    }
    EXPECT_EQ(notRun, (std::vector<std::string>{"settings", "hub", "firewall", "apps"}));
    EXPECT_TRUE(std::filesystem::exists(dir / "zavtest.html")) << "the report is written as usual";
}

// Only the terminal program is installed (the package sondrik without sondrik-desktop): without
// arguments it says what to install, or what to run instead.
TEST(TerminalProgram, WithoutTheDesktopProgramSaysSo)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "bin");
    std::filesystem::copy_file(kProgram, dir / "bin" / "sondrik");
    const auto result = runProgram(dir / "bin" / "sondrik", {}, inFolder(dir));
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.err, "sondrik: the desktop program is not installed (" +
                              (dir / "bin" / "sondrik-desktop").string() +
                              "; it comes in the package sondrik-desktop); 'sondrik --run' runs the tests in the "
                              "terminal\n");
    EXPECT_EQ(result.out, "");
}

// On Linux the settings test's advice names Merrow Manager's menu and Winsock; each is followed by
// where the same thing is here: the settings file, named with its path and with whether
// ZAV_REGISTRY chose it, and said when it is missing (a mistyped ZAV_REGISTRY is not silent). The
// settings test alone: it sends nothing.
const std::string kMerrowLine = "    The network settings can be changed using Merrow Manager.  Select 'Tools' then "
                                "'Network Settings' from the menu bar.\n";
const std::string kWinsockLines =
    "    The version of Winsock installed on this PC is compatible with Zav.\n    On Linux "
    "there is no Winsock: Zav applications use the system's own sockets.\n";

TEST(TerminalProgram, SettingsAdviceIsFollowedByWhereTheSettingsFileIs)
{
    TempDir dir;
    testing_support::writeZavStore(dir / "registry.reg", {"\"BroadcastAddress\"=\"255.255.255.255\""});
    const std::string missing = (dir / "registri.reg").string();
    const std::string present = (dir / "registry.reg").string();
    const bool systemStore = std::filesystem::exists("/etc/zav/registry.reg");
    struct Case {
        std::string zavRegistry; // empty: not set, the system's store
        std::string line;
    };
    for (const Case& c : {
             Case{missing, "    On Linux the Zav settings are kept in the settings file that ZAV_REGISTRY names, and "
                           "there is none, so every value counts as missing.  Check the name: the file was looked "
                           "for at " +
                               missing + "\n"},
             Case{present, "    On Linux the Zav settings are kept in the settings file that ZAV_REGISTRY names: " +
                               present + "\n"},
             Case{"", systemStore
                          ? "    On Linux the Zav settings are kept in the settings file /etc/zav/registry.reg\n"
                          : "    On Linux the Zav settings are kept in a settings file, and there is none, so "
                            "every value counts as missing.  Create it as root (see More Info) at "
                            "/etc/zav/registry.reg\n"},
         }) {
        const auto result = runProgram(kProgram, {"--run", "--tests", "settings"},
                                       ProgramOptions{dir.path(), {"ZAV_REGISTRY=" + c.zavRegistry}});
        EXPECT_NE(result.out.find(kMerrowLine + c.line), std::string::npos) << c.line << "in:\n" << result.out;
        EXPECT_NE(result.out.find(kWinsockLines), std::string::npos) << result.out;
        // Once per test, however often its findings name the registry.
        EXPECT_EQ(result.out.find("On Linux the Zav settings"), result.out.rfind("On Linux the Zav settings"));
        // The report file is the same on every system: none of this goes into it.
        const std::string report = readFile(dir / "zavtest.html");
        EXPECT_NE(report.find("Merrow Manager"), std::string::npos);
        EXPECT_EQ(report.find("On Linux"), std::string::npos) << report;
    }
}

// The same as notes of their own in the JSON, beside the entries, which stay as the report has them.
TEST(TerminalProgram, JsonGivesTheLinuxAdviceAsNotesAfterTheirEntries)
{
    TempDir dir;
    const std::string missing = (dir / "nonexistent.reg").string();
    const auto result = runProgram(kProgram, {"--run", "--json", "--no-report", "--tests", "settings"},
                                   ProgramOptions{dir.path(), {"ZAV_REGISTRY=" + missing}});
    EXPECT_EQ(testing_support::schemaFaults(result.out), "") << result.out;
    const auto document = testing_support::parsedJson(result.out);
    ASSERT_TRUE(document.is_object()) << result.out;
    const auto& test = document["tests"][0];
    EXPECT_EQ(test["notes"], (nlohmann::json::array(
                                 {{{"text_number", 201},
                                   {"text", "On Linux the Zav settings are kept in the settings file that ZAV_REGISTRY "
                                            "names, and there is none, so every value counts as missing.  Check the "
                                            "name: the file was looked for at " +
                                                missing},
                                   {"after_entry", 1}},
                                  {{"text_number", 202},
                                   {"text", "On Linux there is no Winsock: Zav applications use the system's own "
                                            "sockets."},
                                   {"after_entry", 3}}})));
    EXPECT_EQ(test["entries"][1]["text_number"], 157);
    EXPECT_EQ(test["entries"][3]["text_number"], 154);
    // Without a store every value is missing: no broadcast address (140) and no ListenTo address
    // (146) are the defaults Zav applications act on, notes rather than warnings.
    std::size_t advice = 0;
    for (const auto& entry : test["entries"]) {
        if (entry["text_number"] == 140 || entry["text_number"] == 146) {
            EXPECT_EQ(entry["advice"], true) << entry;
        }
        advice += entry["advice"] == true;
    }
    EXPECT_GE(advice, 2u);
    EXPECT_EQ(document["counts"]["advice"], advice);
    EXPECT_EQ(document["counts"]["warnings"], 0);
}

} // namespace

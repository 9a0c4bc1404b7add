// The real program, started as a user starts it.
#include "platform/posix/FileRegistry.h"
#include "report/ReportFormat.h"
#include "tests/unit/platform/RegistryStoreFiles.h"

#include "Program.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

using testing_support::ProgramOptions;
using testing_support::readFile;
using testing_support::runProgram;
using testing_support::TempDir;

const std::filesystem::path kProgram = SONDRIK_PROGRAM;

// The program runs in `dir`, with a registry store of its own there: it registers its event source
// at every start, and must never do so in the machine's store.
ProgramOptions inFolder(const TempDir& dir)
{
    return ProgramOptions{dir.path(), {"ZAV_REGISTRY=" + (dir / "registry.reg").string()}};
}

TEST(TerminalProgram, NoTestsWritesHeadTitleAndTailAndSaysWhere)
{
    TempDir dir;
    const auto result = runProgram(kProgram, {"--run", "--tests", ""}, inFolder(dir));
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(readFile(dir / "zavtest.html"), std::string(report::head()) +
                                                  report::title("Zav Diagnostics Report") + "</body></html>\n");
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
    const auto result = runProgram("/usr/bin/setpriv",
                                   {"--reuid=65534", "--regid=65534", "--clear-groups", kProgram.string(), "--run",
                                    "--tests", ""},
                                   inFolder(dir));
    EXPECT_EQ(result.exitStatus, 3) << result.err;
    EXPECT_NE(result.err.find("ZavTest: Unable to create report file zavtest.html"), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "zavtest.html"));
}

TEST(TerminalProgram, ARunRegistersTheEventSource)
{
    TempDir dir;
    const auto result = runProgram(kProgram, {"--run", "--tests", ""}, inFolder(dir));
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    platform::FileRegistry store((dir / "registry.reg").string());
    constexpr std::string_view key = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\sondrik";
    EXPECT_EQ(registry_test::readValue(store, key, "EventMessageFile"),
              (registry_test::ReadValue{platform::kRegExpandSz, std::filesystem::canonical(kProgram).string() + '\0'}));
    EXPECT_EQ(registry_test::readValue(store, key, "TypesSupported"),
              (registry_test::ReadValue{platform::kRegDword, std::string("\x17\0\0\0", 4)}));
}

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
                                           ExitCase{{"--run", "--tests", "nosuch"}, 2, "unknown test 'nosuch'"}));

} // namespace

// `sondrik --run --tests settings,hub` as a user runs it, in a private network namespace where only
// loopback is up (so this PC's address lookup finds none and 127.0.0.1 stands in), with a registry
// store of the test's and a real hub holding the hub port, or none.
#include "resources/Settings.h"

#include "PrivateNetwork.h"
#include "Program.h"
#include "TempDir.h"
#include "ZavStore.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace std::chrono_literals;
using testing_support::ChildProgram;
using testing_support::ProgramOptions;
using testing_support::readFile;
using testing_support::runProgram;
using testing_support::TempDir;

const std::filesystem::path kProgram = SONDRIK_PROGRAM;
const std::filesystem::path kHolder = SONDRIK_SOCKET_HOLDER;

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class SondrikRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        SONDRIK_REQUIRE_PRIVATE_NETWORK();
        testing_support::writeZavStore(dir / "registry.reg", {"\"BroadcastAddress\"=\"255.255.255.255\"",
                                                              "\"ListenOnAddress\"=\"127.0.0.1\"",
                                                              "\"ListenToAddresses\"=\"127.0.0.1\""});
    }

    testing_support::ProgramResult runSettingsAndHub()
    {
        return runProgram(kProgram, {"--run", "--tests", "settings,hub"},
                          ProgramOptions{dir.path(), {"ZAV_REGISTRY=" + (dir / "registry.reg").string()}});
    }

    TempDir dir;
};

TEST_F(SondrikRun, NamesTheHubAndPasses)
{
    std::filesystem::copy_file(kHolder, dir / "zavhub");
    ChildProgram hub(dir / "zavhub", {"udp4:3865"});
    ASSERT_EQ(hub.readLine(10s), std::optional<std::string>("ready"));

    const auto result = runSettingsAndHub();
    EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
    const std::string report = readFile(dir / "zavtest.html");
    for (const std::string& finding :
         {std::string("<div class=\"ReportHeading\">Network Settings</div>"),
          std::string("<div class=\"ReportInfo\">The ListenOn address is 127.0.0.1</div>\n"
                      "<div class=\"ReportInfo\">Test Passed</div>"),
          std::string("<div class=\"ReportInfo\">    127.0.0.1</div>"),
          std::string("<div class=\"ReportHeading\">Hub</div>"),
          std::string("<div class=\"ReportInfo\">The application currently using the designated Zav hub port (UDP "
                      "3865) is zavhub</div>\n<div class=\"ReportWarning\"><br>If this application")}) {
        EXPECT_TRUE(contains(report, finding)) << finding << "\nin:\n" << report;
    }
    EXPECT_FALSE(contains(report, "class=\"ReportError\"")) << report;
    EXPECT_TRUE(contains(result.out, "is zavhub")) << result.out;
}

TEST_F(SondrikRun, WithoutAHubOffersTheInstallerAndStops)
{
    const auto result = runSettingsAndHub();
    EXPECT_EQ(result.exitStatus, 1) << result.out << result.err;
    const std::string report = readFile(dir / "zavtest.html");
    EXPECT_TRUE(contains(report, "<div class=\"ReportError\">There is no hub application running on this PC.")) << report;
    EXPECT_TRUE(contains(report, "href=\"" + std::string(settings::hubInstallerAddress) + "\">Download</a>")) << report;
}

} // namespace

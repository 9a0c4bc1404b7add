// `sondrik --run --tests settings,hub` as a user runs it, in a private network namespace where only
// loopback is up (so this PC's address lookup finds none and 127.0.0.1 stands in), with a registry
// store of the test's and a real hub holding the hub port, or none.
#include "resources/Settings.h"

#include "FindingsJson.h"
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
        return runSondrik({"--run", "--tests", "settings,hub"});
    }

    testing_support::ProgramResult runSondrik(const std::vector<std::string>& args)
    {
        return runProgram(kProgram, args,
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

// With this store the settings test warns twice (static addresses, other senders ignored); the
// hub test finds no hub, which stops the run.
const std::string kNoHubSummary =
    "1 error, 2 warnings; Firewall and Scan for Zav Applications not run: stopped by Hub\n";

TEST_F(SondrikRun, WithoutAHubTheSummaryNamesTheTestsThatDidNotRun)
{
    const auto result = runSondrik({"--run"});
    EXPECT_EQ(result.exitStatus, 1) << result.out << result.err;
    EXPECT_TRUE(contains(result.out, "\n\n" + kNoHubSummary + "\nReport written to ")) << result.out;

    const auto quiet = runSondrik({"--run", "-q"});
    EXPECT_EQ(quiet.exitStatus, 1) << quiet.err;
    EXPECT_EQ(quiet.out, "\nHub\n===\n    Error: There is no hub application running on this PC.  A hub is an essential "
                         "part of all Zav installations.  Please download and install the hub before continuing with "
                         "these tests.\n\n" +
                             kNoHubSummary);
}

TEST_F(SondrikRun, WithoutAHubTheJsonFitsTheSchemaAndSaysWhichTestStoppedTheRun)
{
    const auto result = runSondrik({"--run", "--json"});
    EXPECT_EQ(result.exitStatus, 1) << result.err;
    EXPECT_EQ(testing_support::schemaFaults(result.out), "") << result.out;
    const auto document = testing_support::parsedJson(result.out);
    ASSERT_TRUE(document.is_object()) << result.out;
    EXPECT_EQ(document["stopped"], true);
    EXPECT_EQ(document["counts"], (nlohmann::json{{"errors", 1}, {"warnings", 2}}));
    EXPECT_EQ(document["settings_store"], (dir / "registry.reg").string());
    EXPECT_EQ(document["report_file"]["written"], true);
    EXPECT_TRUE(std::filesystem::exists(dir / "zavtest.html"));

    ASSERT_EQ(document["tests"].size(), 2u) << result.out;
    const auto& settingsTest = document["tests"][0];
    EXPECT_EQ(settingsTest["key"], "settings");
    EXPECT_EQ(settingsTest["stopped_run"], false);
    EXPECT_EQ(settingsTest["entries"][0],
              (nlohmann::json{{"kind", "heading"}, {"text_number", 131}, {"text", "Network Settings"}, {"link", ""},
                              {"line_break", false}}));
    // The hub test's entries, in order: Heading 162, Link 147, Error 163, Link 164 to the installer.
    const auto& hubTest = document["tests"][1];
    EXPECT_EQ(hubTest["key"], "hub");
    EXPECT_EQ(hubTest["stopped_run"], true);
    std::vector<std::pair<std::string, int>> hubEntries;
    for (const auto& entry : hubTest["entries"])
        hubEntries.emplace_back(entry["kind"], entry["text_number"]);
    EXPECT_EQ(hubEntries, (std::vector<std::pair<std::string, int>>{
                              {"heading", 162}, {"link", 147}, {"error", 163}, {"link", 164}}));
    EXPECT_EQ(hubTest["entries"][3]["link"], settings::hubInstallerAddress);

    EXPECT_EQ(document["not_run"], (nlohmann::json::parse(R"([
        {"key": "firewall", "name": "Firewall", "reason": "stopped", "stopped_by": "hub"},
        {"key": "apps", "name": "Scan for Zav Applications", "reason": "stopped", "stopped_by": "hub"}])")));
    EXPECT_EQ(document["applications"], nlohmann::json::array());
}

} // namespace

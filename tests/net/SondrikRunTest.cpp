// `sondrik --run` as a user runs it, in a private network namespace, and the whole `zavtest.html` it
// writes compared byte for byte with a report written by hand (golden/*.html): the head, the title,
// every finding in its block and the tail. Each scenario fixes what the report shows of the run:
// this PC's addresses (the namespace's network cards; with none up but loopback, 127.0.0.1 stands
// in), the registry store, the name the hub's program file has, the applications' ports.
#include "resources/Settings.h"

#include "FindingsJson.h"
#include "PrivateNetwork.h"
#include "ZavPeers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace zav_peers;
using testing_support::ProgramOptions;
using testing_support::ProgramResult;
using testing_support::readFile;

const std::filesystem::path kProgram = SONDRIK_PROGRAM;
const std::filesystem::path kGolden = SONDRIK_GOLDEN_REPORTS;

class WholeReport : public ZavNetwork {
protected:
    ProgramResult runAllTests()
    {
        return testing_support::runProgram(kProgram, {"--run"},
                                           ProgramOptions{dir.path(), {"ZAV_REGISTRY=" + store.string()}});
    }

    // The report written against the one written by hand.
    void expectReport(const std::string& goldenName)
    {
        const std::string golden = readFile(kGolden / goldenName);
        ASSERT_FALSE(golden.empty()) << kGolden / goldenName;
        EXPECT_EQ(readFile(dir / "zavtest.html"), golden) << "against " << kGolden / goldenName;
    }
};

// The settings are good, and nothing holds the hub port: the installer is offered and the run
// stops there.
TEST_F(WholeReport, WithoutAHub)
{
    settings({"\"BroadcastAddress\"=\"255.255.255.255\"", "\"ListenOnAddress\"=\"127.0.0.1\"",
              "\"ListenToAddresses\"=\"127.0.0.1\""});
    const ProgramResult result = runAllTests();
    EXPECT_EQ(result.exitStatus, 1) << result.out << result.err;
    expectReport("no-hub.html");
}

// The settings of a freshly installed PC, a hub that relays (its program file is "zavhub") and two
// applications. The first answers twice, its second answer telling other values: the first counts.
// The second answers later, so the order is fixed.
TEST_F(WholeReport, ThroughARelayingHubWithTwoApplications)
{
    settings({"\"BroadcastAddress\"=\"255.255.255.255\"", "\"ListenOnAddress\"=\"ANY_LOCAL\"",
              "\"ListenToAddress\"=\"ANY\"", "\"ListenToAddresses\"=\"ANY\""});
    std::filesystem::copy_file(kFakeHub, dir / "zavhub");
    start(dir / "zavhub", {"quiet"});
    startApp({"source=acme-lamp.hall", "port=41001", "version=2.1.0", "interval=5", "reply=hbeat.app", "pause=200",
              "reply=config.app,version=9.9,interval=7,port=1,remote-ip=10.0.0.9"});
    startApp(
        {"source=brite-blinds.bedroom", "port=41002", "version=0.9", "interval=15", "pause=700", "reply=hbeat.basic"});
    ASSERT_FALSE(HasFailure());

    const ProgramResult result = runAllTests();
    EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
    expectReport("hub-and-two-applications.html");
    EXPECT_NE(result.out.find("is zavhub"), std::string::npos) << result.out;
}

// This PC has two addresses and the store names no ListenOn address: an error, and the run stops
// after the settings test, with every one of its findings.
TEST_F(WholeReport, ASettingsErrorStopsTheRun)
{
    const std::string why = testing_support::addNetworkCard({"192.168.0.10/24", "10.77.0.1/24"});
    if (!why.empty())
        GTEST_SKIP() << "no network card for this PC: " << why;
    settings({"\"BroadcastAddress\"=\"192.168.0.255\"", "\"ListenToAddresses\"=\"192.168.0.20,,192.168.0.21\""});
    const ProgramResult result = runAllTests();
    EXPECT_EQ(result.exitStatus, 1) << result.out << result.err;
    expectReport("settings-error.html");
}

// The terminal's own output of a run without a hub. With this store the settings test warns once
// (other senders ignored) and gives the general advice on static addresses, a note; the hub test
// finds no hub, which stops the run.
class SondrikRun : public ZavNetwork {
protected:
    void SetUp() override
    {
        ZavNetwork::SetUp();
        settings({"\"BroadcastAddress\"=\"255.255.255.255\"", "\"ListenOnAddress\"=\"127.0.0.1\"",
                  "\"ListenToAddresses\"=\"127.0.0.1\""});
    }

    ProgramResult runSondrik(const std::vector<std::string>& args)
    {
        return testing_support::runProgram(kProgram, args,
                                           ProgramOptions{dir.path(), {"ZAV_REGISTRY=" + store.string()}});
    }
};

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

const std::string kNoHubSummary =
    "1 error, 1 warning, 1 note; Firewall and Scan for Zav Applications not run: stopped by Hub\n";

TEST_F(SondrikRun, WithoutAHubTheSummaryNamesTheTestsThatDidNotRun)
{
    const auto result = runSondrik({"--run"});
    EXPECT_EQ(result.exitStatus, 1) << result.out << result.err;
    EXPECT_TRUE(contains(result.out, "\n\n" + kNoHubSummary + "\nReport written to ")) << result.out;
    // Under the installer for Windows, how a Linux user gets a hub going.
    EXPECT_TRUE(contains(result.out, "    Download: https://zav.example.org/downloads/zav-hub-setup.exe\n    On Linux "
                                     "install the hub from your Zav software's Linux package (the download above is "
                                     "for Windows), then start it as a service: sudo systemctl enable --now "
                                     "zav-hub.service (see More Info).\n"))
        << result.out;

    const auto quiet = runSondrik({"--run", "-q"});
    EXPECT_EQ(quiet.exitStatus, 1) << quiet.err;
    EXPECT_EQ(quiet.out,
              "\nHub\n===\n    Error: There is no hub application running on this PC.  A hub is an essential "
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
    EXPECT_EQ(document["counts"], (nlohmann::json{{"errors", 1}, {"warnings", 1}, {"advice", 1}}));
    EXPECT_EQ(document["settings_store"], store.string());
    EXPECT_EQ(document["report_file"]["written"], true);
    EXPECT_TRUE(std::filesystem::exists(dir / "zavtest.html"));

    ASSERT_EQ(document["tests"].size(), 2u) << result.out;
    const auto& settingsTest = document["tests"][0];
    EXPECT_EQ(settingsTest["key"], "settings");
    EXPECT_EQ(settingsTest["stopped_run"], false);
    EXPECT_EQ(settingsTest["entries"][0], (nlohmann::json{{"kind", "heading"},
                                                          {"text_number", 131},
                                                          {"text", "Network Settings"},
                                                          {"link", ""},
                                                          {"line_break", false},
                                                          {"advice", false}}));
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
    EXPECT_EQ(hubTest["notes"], nlohmann::json::parse(R"([{"text_number": 203, "after_entry": 3,
        "text": "On Linux install the hub from your Zav software's Linux package (the download above is for Windows), then start it as a service: sudo systemctl enable --now zav-hub.service (see More Info)."}])"));

    EXPECT_EQ(document["not_run"], (nlohmann::json::parse(R"([
        {"key": "firewall", "name": "Firewall", "reason": "stopped", "stopped_by": "hub"},
        {"key": "apps", "name": "Scan for Zav Applications", "reason": "stopped", "stopped_by": "hub"}])")));
    EXPECT_EQ(document["applications"], nlohmann::json::array());
}

// The same run through a hub, with one application: each test's results as values, numbers as
// JSON numbers, and the hub's holder by the process id of the hub's own process.
TEST_F(SondrikRun, ThroughAHubTheJsonGivesEachTestsResults)
{
    std::filesystem::copy_file(kFakeHub, dir / "zavhub");
    const testing_support::ChildProgram& hub = start(dir / "zavhub", {"quiet"});
    startApp({"source=acme-lamp.hall", "port=41001", "version=2.1.0", "interval=5", "reply=hbeat.app"});
    ASSERT_FALSE(HasFailure());

    const auto result = runSondrik({"--run", "--json"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(testing_support::schemaFaults(result.out), "") << result.out;
    const auto document = testing_support::parsedJson(result.out);
    ASSERT_TRUE(document.is_object()) << result.out;
    ASSERT_EQ(document["tests"].size(), 4u) << result.out;

    EXPECT_EQ(document["tests"][0]["results"], (nlohmann::json{{"store", store.string()},
                                                               {"store_error", nullptr},
                                                               {"broadcast_address", "255.255.255.255"},
                                                               {"listen_on_address", "127.0.0.1"},
                                                               {"listen_to_addresses", "127.0.0.1"},
                                                               {"local_addresses", {"127.0.0.1"}}}));

    const auto& hubResults = document["tests"][1]["results"];
    EXPECT_EQ(hubResults["port_held"], true);
    EXPECT_EQ(hubResults["old_server"], false);
    EXPECT_EQ(hubResults["holder"]["program"], "zavhub");
    EXPECT_EQ(hubResults["holder"]["pid"], hub.pid());
    EXPECT_EQ(hubResults["holder"]["path"], std::filesystem::canonical(dir / "zavhub").string());

    const auto& firewallResults = document["tests"][2]["results"];
    EXPECT_EQ(firewallResults["echo_received"], true);
    EXPECT_TRUE(firewallResults["echo_ms"].is_number()) << firewallResults;

    const auto& scanResults = document["tests"][3]["results"];
    ASSERT_EQ(scanResults["applications"].size(), 1u) << scanResults;
    const auto& lamp = scanResults["applications"][0];
    EXPECT_EQ(lamp["source"], "acme-lamp.hall");
    EXPECT_EQ(lamp["device"], "lamp");
    EXPECT_EQ(lamp["address"], "127.0.0.1");
    EXPECT_EQ(lamp["port"], 41001);
    EXPECT_EQ(lamp["interval_minutes"], 5);
    EXPECT_EQ(lamp["version"], "2.1.0");
    EXPECT_EQ(lamp["schema"], "hbeat.app");
    EXPECT_TRUE(lamp["reply_ms"].is_number()) << lamp;
    EXPECT_EQ(scanResults["dropped"], 0);
    // The first form of the same findings stays as it was: every value as the application sent it.
    EXPECT_EQ(document["applications"], (nlohmann::json::parse(R"([{"source": "acme-lamp.hall", "device": "lamp",
        "address": "127.0.0.1", "port": "41001", "interval": "5", "version": "2.1.0"}])")));
}

} // namespace

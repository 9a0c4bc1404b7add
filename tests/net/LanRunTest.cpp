// `sondrik --run` on a small simulated LAN, as on a PC that was set up right: a hub on the program's
// PC (PC 1) and three Zav applications on three other PCs, each announcing itself to the hub with
// its own address. With the usual settings the program finds the hub, gets its heartbeat back
// through it and lists every application with the address, port, version and interval it announced.
#include "app/runner/TestCatalog.h"

#include "FindingsJson.h"
#include "PrivateNetwork.h"
#include "Program.h"
#include "SimulatedLan.h"
#include "TempDir.h"
#include "ZavStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <signal.h>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using app::testCatalog;
using app::TestKind;

namespace {

using namespace std::chrono_literals;
using testing_support::ChildProgram;
using testing_support::ProgramOptions;
using testing_support::readFile;
using testing_support::SimulatedLan;
using testing_support::TempDir;

const std::filesystem::path kProgram = SONDRIK_PROGRAM;
const std::filesystem::path kFakeHub = SONDRIK_FAKE_HUB;
const std::filesystem::path kFakeApp = SONDRIK_FAKE_APP;

struct Application {
    int pc;
    std::string source;
    std::string device; // what the report's sub-heading names
    std::string port;
    std::string version;
    std::string interval;
    std::string reply; // the schema of its answer to a heartbeat request
};

const std::vector<Application> kApplications{
    {2, "acme-lamp.hall", "lamp", "40002", "2.1.0", "5", "hbeat.app"},
    {3, "acme-thermo.kitchen", "thermo", "40003", "1.0.4", "10", "config.app"},
    {4, "brite-blinds.bedroom", "blinds", "40004", "0.9", "15", "hbeat.basic"},
};

bool programHasTest(std::string_view key)
{
    const auto catalog = testCatalog();
    return std::any_of(catalog.begin(), catalog.end(), [&](const TestKind& kind) { return kind.key == key; });
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

std::string info(const std::string& text)
{
    return "<div class=\"ReportInfo\">" + text + "</div>\n";
}

// The text of every datagram the fake hub printed ("datagram SENDER:PORT HEX"), with its sender.
std::vector<std::pair<std::string, std::string>> datagramsIn(const std::string& hubOutput)
{
    std::vector<std::pair<std::string, std::string>> datagrams;
    std::istringstream lines(hubOutput);
    std::string word, sender, hex;
    while (lines >> word >> sender >> hex) {
        if (word != "datagram")
            continue;
        std::string bytes;
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        datagrams.emplace_back(sender.substr(0, sender.find(':')), bytes);
    }
    return datagrams;
}

// The lines of standard output until one starts with `prefix`; false when none comes within 10 s.
bool readUntilLineStarting(ChildProgram& program, const std::string& prefix)
{
    while (const auto line = program.readLine(10s))
        if (line->starts_with(prefix))
            return true;
    return false;
}

class SondrikOnLan : public ::testing::Test {
protected:
    void SetUp() override
    {
        SONDRIK_REQUIRE_PRIVATE_NETWORK();
        if (!programHasTest("firewall") || !programHasTest("apps"))
            GTEST_SKIP() << "the program has no firewall and application scan tests yet";
        lan = std::make_unique<SimulatedLan>(1 + static_cast<int>(kApplications.size()));
        SONDRIK_REQUIRE_SIMULATED_LAN(*lan);
        // The settings of a freshly installed PC.
        testing_support::writeZavStore(dir / "registry.reg",
                                       {"\"BroadcastAddress\"=\"255.255.255.255\"", "\"ListenOnAddress\"=\"ANY_LOCAL\"",
                                        "\"ListenToAddress\"=\"ANY\"", "\"ListenToAddresses\"=\"ANY\""});
    }

    // The hub first: each application announces itself once, when it starts, and the hub must hear
    // it to pass the heartbeat request on. Done when the hub has heard every one.
    void startHubAndApplications()
    {
        std::filesystem::copy_file(kFakeHub, dir / "zavhub");
        hub = lan->start(1, dir / "zavhub", {});
        ASSERT_EQ(hub->readLine(10s), std::optional<std::string>("ready"));
        for (const Application& app : kApplications) {
            const std::string address = SimulatedLan::address(app.pc);
            applications.push_back(
                lan->start(app.pc, kFakeApp,
                           {"source=" + app.source, "bind=" + address, "port=" + app.port, "version=" + app.version,
                            "interval=" + app.interval, "reply=" + app.reply}));
            ASSERT_EQ(applications.back()->readLine(10s), std::optional<std::string>("ready")) << app.source;
            ASSERT_TRUE(readUntilLineStarting(*hub, "datagram " + address + ":" + app.port + " "))
                << "the hub never heard " << app.source;
        }
    }

    TempDir dir;
    std::unique_ptr<SimulatedLan> lan;
    std::unique_ptr<ChildProgram> hub;
    std::vector<std::unique_ptr<ChildProgram>> applications;
};

TEST_F(SondrikOnLan, FindsTheHubGetsItsEchoAndListsEveryApplicationWithItsOwnAddress)
{
    startHubAndApplications();
    if (HasFatalFailure())
        return;

    const auto result = lan->run(1, kProgram, {"--run"},
                                 ProgramOptions{dir.path(), {"ZAV_REGISTRY=" + (dir / "registry.reg").string()}});
    EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
    const std::string report = readFile(dir / "zavtest.html");
    EXPECT_FALSE(contains(report, "class=\"ReportError\"")) << report;

    // A healthy network: the advice that every such run shows (static addresses, ListenTo ANY, the
    // hub port's holder, applications that may not answer) is counted as notes, not as warnings.
    EXPECT_TRUE(contains(result.out, "\nno errors, no warnings, 4 notes\n")) << result.out;
    // The Linux side of the advice that names places of Windows, right under it, and never in the
    // report file.
    const std::string store = (dir / "registry.reg").string();
    for (const std::string& lines : {
             "    The network settings can be changed using Merrow Manager.  Select 'Tools' then 'Network Settings' "
             "from the menu bar.\n    On Linux the Zav settings are kept in the settings file that ZAV_REGISTRY "
             "names: " +
                 store + "\n",
             std::string(
                 "    The version of Winsock installed on this PC is compatible with Zav.\n    On Linux there is "
                 "no Winsock: Zav applications use the system's own sockets.\n"),
         })
        EXPECT_TRUE(contains(result.out, lines)) << lines << "\nin:\n" << result.out;
    EXPECT_FALSE(contains(report, "On Linux")) << report;

    for (const std::string& finding : {
             // This PC's one address, found by the settings test.
             info("    " + SimulatedLan::address(1)),
             // The hub, named by the port lister.
             std::string("<div class=\"ReportInfo\">The application currently using the designated Zav hub port "
                         "(UDP 3865) is zavhub</div>"),
             // Its echo.
             info("A heartbeat message was broadcast and received back from the hub.") + info("Test Passed"),
             info("The following Zav applications responded to a heartbeat request message."),
         }) {
        EXPECT_TRUE(contains(report, finding)) << finding << "\nin:\n" << report;
    }
    // Each application as one block; their order is that of the replies' arrival.
    for (const Application& app : kApplications) {
        const std::string block = "<br><div class=\"ReportSubHeading\">    " + app.device + "</div>\n" +
                                  info("Source: " + app.source) + info("Version: " + app.version) +
                                  info("IP address: " + SimulatedLan::address(app.pc)) + info("Port: " + app.port) +
                                  info("Heartbeat Interval (in minutes): " + app.interval);
        EXPECT_TRUE(contains(report, block)) << block << "\nin:\n" << report;
    }
    // The program's heartbeats went out from this PC's address and announced it, so the hub of a
    // real LAN could pass replies back to it from anywhere.
    hub->sendSignal(SIGTERM);
    int heartbeats = 0;
    for (const auto& [sender, text] : datagramsIn(hub->wait(10s).out)) {
        if (!contains(text, "source=zib-sondrik.one\n") || !contains(text, "\nhbeat.app\n"))
            continue;
        ++heartbeats;
        EXPECT_EQ(sender, SimulatedLan::address(1)) << text;
        EXPECT_TRUE(contains(text, "\nremote-ip=" + SimulatedLan::address(1) + "\n")) << text;
    }
    EXPECT_EQ(heartbeats, 2) << "one from the firewall test, one from the application scan";
    // Nobody else: the program's own heartbeat, which the hub passed back, is not an application.
    std::size_t blocks = 0;
    for (std::size_t at = report.find("ReportSubHeading\">", report.find("The following Zav applications"));
         at != std::string::npos; at = report.find("ReportSubHeading\">", at + 1))
        ++blocks;
    EXPECT_EQ(blocks, kApplications.size()) << report;
}

// The same LAN read by a program: the JSON findings fit their schema and hold each application as
// a record with the values it announced.
TEST_F(SondrikOnLan, JsonListsEveryApplicationAsARecord)
{
    startHubAndApplications();
    if (HasFatalFailure())
        return;

    const auto result = lan->run(1, kProgram, {"--run", "--json"},
                                 ProgramOptions{dir.path(), {"ZAV_REGISTRY=" + (dir / "registry.reg").string()}});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(testing_support::schemaFaults(result.out), "") << result.out;
    const auto document = testing_support::parsedJson(result.out);
    ASSERT_TRUE(document.is_object()) << result.out;

    std::vector<std::string> ran;
    for (const auto& test : document["tests"]) {
        ran.push_back(test["key"]);
        EXPECT_EQ(test["stopped_run"], false) << test;
    }
    EXPECT_EQ(ran, (std::vector<std::string>{"settings", "hub", "firewall", "apps"}));
    EXPECT_EQ(document["not_run"], nlohmann::json::array());
    EXPECT_EQ(document["stopped"], false);
    EXPECT_EQ(document["counts"], (nlohmann::json{{"errors", 0}, {"warnings", 0}, {"advice", 4}}));
    // The notes of Linux, each after the entry that calls for it: the settings file after "changed
    // using Merrow Manager" (entry 1), the sockets after "Winsock ... is compatible" (entry 3).
    const nlohmann::json settingsNotes = nlohmann::json::array(
        {{{"text_number", 199},
          {"text", "On Linux the Zav settings are kept in the settings file that ZAV_REGISTRY names: " +
                       (dir / "registry.reg").string()},
          {"after_entry", 1}},
         {{"text_number", 202},
          {"text", "On Linux there is no Winsock: Zav applications use the system's own sockets."},
          {"after_entry", 3}}});
    EXPECT_EQ(document["tests"][0]["notes"], settingsNotes);
    for (int test : {1, 2, 3})
        EXPECT_EQ(document["tests"][test]["notes"], nlohmann::json::array()) << document["tests"][test];

    // In the order of the answers' arrival, which the LAN does not fix.
    std::vector<nlohmann::json> records(document["applications"].begin(), document["applications"].end());
    std::sort(records.begin(), records.end(),
              [](const nlohmann::json& a, const nlohmann::json& b) { return a["source"] < b["source"]; });
    std::vector<nlohmann::json> expected;
    for (const Application& app : kApplications)
        expected.push_back({{"source", app.source},
                            {"device", app.device},
                            {"address", SimulatedLan::address(app.pc)},
                            {"port", app.port},
                            {"interval", app.interval},
                            {"version", app.version}});
    EXPECT_EQ(records, expected) << result.out;
    // The scan's entries carry the same, as the report shows it: "Source: " is text 179.
    std::size_t sources = 0;
    for (const auto& entry : document["tests"][3]["entries"])
        sources += entry["text_number"] == 179;
    EXPECT_EQ(sources, kApplications.size());
}

} // namespace

// `sondrik --run` as a user runs it, in a private network namespace, and the whole `zavtest.html` it
// writes compared byte for byte with a report written by hand (golden/*.html): the head, the title,
// every finding in its block and the tail. Each scenario fixes what the report shows of the run:
// this PC's addresses (the namespace's network cards; with none up but loopback, 127.0.0.1 stands
// in), the registry store, the name the hub's program file has, the applications' ports.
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
    startApp({"source=brite-blinds.bedroom", "port=41002", "version=0.9", "interval=15", "pause=700",
              "reply=hbeat.basic"});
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

} // namespace

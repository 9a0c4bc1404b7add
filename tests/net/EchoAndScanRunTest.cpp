// `sondrik --run --tests firewall,apps` as a user runs it, in a private network namespace with a
// registry store of the test's, against the fake hub and a fake application, or nothing at all;
// and Ctrl+C in the middle of the scan.
#include "ZavPeers.h"

#include <csignal>
#include <string>
#include <thread>

namespace {

using namespace zav_peers;
using namespace std::chrono_literals;
using testing_support::ChildProgram;
using testing_support::ProgramOptions;
using testing_support::readFile;
using testing_support::runProgram;

const std::filesystem::path kProgram = SONDRIK_PROGRAM;

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class EchoAndScanRun : public ZavNetwork {
protected:
    testing_support::ProgramResult runFirewallAndScan()
    {
        return runProgram(kProgram, {"--run", "--tests", "firewall,apps"},
                          ProgramOptions{dir.path(), {"ZAV_REGISTRY=" + store.string()}});
    }
};

TEST_F(EchoAndScanRun, WithoutAHubTheFirewallFailsAndTheScanDoesNotRun)
{
    const auto result = runFirewallAndScan();
    EXPECT_EQ(result.exitStatus, 1) << result.out << result.err;
    const std::string report = readFile(dir / "zavtest.html");
    EXPECT_TRUE(contains(report, "<br><div class=\"ReportHeading\">Firewall</div>\n"
                                 "<div class=\"ReportLink\"><a style=\"color:green\" href=\".\\firewall.html\">More "
                                 "Info</a></div>\n"
                                 "<div class=\"ReportError\">Messages are not being received from the hub.  "))
        << report;
    EXPECT_TRUE(contains(report, "<div class=\"ReportError\"><br>Check that your firewall is not blocking Zav "
                                 "applications, and set it to allow traffic on UDP and TCP port 3865.</div>\n"
                                 "</body></html>\n"))
        << report;
    EXPECT_FALSE(contains(report, "Scan for Zav Applications")) << report;
}

TEST_F(EchoAndScanRun, ThroughAHubTheEchoPassesAndTheAnswersAreListedEscaped)
{
    startHub();
    startApp({"source=acme-lamp.one", "port=41001", "version=<i>2</i>", "reply=hbeat.app"});
    const auto result = runFirewallAndScan();
    EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
    const std::string report = readFile(dir / "zavtest.html");
    for (const std::string& finding :
         {std::string("<div class=\"ReportInfo\">A heartbeat message was broadcast and received back from the "
                      "hub.</div>\n<div class=\"ReportInfo\">Test Passed</div>\n"
                      "<br><div class=\"ReportHeading\">Scan for Zav Applications</div>\n"),
          std::string("<br><div class=\"ReportSubHeading\">    lamp</div>\n"
                      "<div class=\"ReportInfo\">Source: acme-lamp.one</div>\n"
                      "<div class=\"ReportInfo\">Version: &lt;i&gt;2&lt;/i&gt;</div>\n"
                      "<div class=\"ReportInfo\">IP address: 127.0.0.1</div>\n"
                      "<div class=\"ReportInfo\">Port: 41001</div>\n"
                      "<div class=\"ReportInfo\">Heartbeat Interval (in minutes): 5</div>\n</body></html>\n")}) {
        EXPECT_TRUE(contains(report, finding)) << finding << "\nin:\n" << report;
    }
    EXPECT_FALSE(contains(report, "class=\"ReportError\"")) << report;
}

// Ctrl+C while the scan waits for the next answer of an application that keeps answering: the wait
// ends at once, no report is written (the earlier one stays as it was) and the program exits with 130.
TEST_F(EchoAndScanRun, CtrlCEndsTheScanInTheMiddleOfAWait)
{
    startHub();
    // An answer every 4 s, five in all: each opens a new 5 s wait, so the scan would go on for 20 s
    // and more.
    ChildProgram& app =
        startApp({"source=acme-lamp.one", "port=41001", "reply=hbeat.app", "pause=4000", "reply=hbeat.app",
                  "pause=4000", "reply=hbeat.app", "pause=4000", "reply=hbeat.app", "pause=4000", "reply=hbeat.app"});
    testing_support::writeFile(dir / "zavtest.html", "an earlier report\n");
    ChildProgram program(kProgram, {"--run", "--tests", "apps"},
                         ProgramOptions{dir.path(), {"ZAV_REGISTRY=" + store.string()}});
    ASSERT_TRUE(program.started());
    // The request has come, and the first answer goes out at once. 1 s later the scan waits in the
    // wait that answer opened: the next answer is 3 s away.
    ASSERT_EQ(app.readLine(30s), std::optional<std::string>("heard hbeat.request from zib-sondrik.one"));
    std::this_thread::sleep_for(1s);

    program.sendSignal(SIGINT);
    const auto interrupted = std::chrono::steady_clock::now();
    const testing_support::ProgramResult result = program.wait(40s);
    const double seconds = secondsSince(interrupted);
    EXPECT_EQ(result.exitStatus, 130) << result.err;
    EXPECT_LT(seconds, 1.5) << "the wait did not end with the interrupt";
    EXPECT_TRUE(contains(result.err, "sondrik: cancelled; no report was written\n")) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(readFile(dir / "zavtest.html"), "an earlier report\n");
}

} // namespace

// `sondrik --run --tests firewall,apps` as a user runs it, in a private network namespace with a
// registry store of the test's, against the fake hub and a fake application, or nothing at all.
#include "ZavPeers.h"

#include <string>

namespace {

using namespace zav_peers;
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

} // namespace

// `sondrik --watch` on real sockets in a private network namespace: the fake hub relays, and the
// test plays the applications itself, sending heartbeats it writes out by hand (not with our
// messaging library), so that what the watch reports is checked against what was really sent.
#include "HubDatagrams.h"
#include "ZavPeers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <fstream>

namespace {

using namespace zav_peers;
using namespace std::chrono_literals;
using testing_support::ChildProgram;
using testing_support::hubHears;
using testing_support::ProgramOptions;
using testing_support::ProgramResult;

const std::filesystem::path kProgram = SONDRIK_PROGRAM;

// A heartbeat as an application writes it: no zero byte after the text.
std::string heartbeat(const std::string& source, const std::string& schema, const std::string& version,
                      const std::string& port = "41001", const std::string& interval = "5",
                      const std::string& address = "127.0.0.1")
{
    return "zav-stat\n{\nhop=1\nsource=" + source + "\ntarget=*\n}\n" + schema + "\n{\ninterval=" + interval +
           "\nport=" + port + "\nremote-ip=" + address + "\nversion=" + version + "\n}\n";
}

class Watch : public ZavNetwork {
protected:
    void SetUp() override
    {
        ZavNetwork::SetUp();
        if (IsSkipped())
            return;
        sender_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        const int on = 1;
        ::setsockopt(sender_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    }
    void TearDown() override
    {
        if (sender_ >= 0)
            ::close(sender_);
    }

    // The fake hub, printing every datagram it relays.
    ChildProgram& startLoudHub() { return start(kFakeHub, {}); }

    std::unique_ptr<ChildProgram> startWatch(std::vector<std::string> args)
    {
        args.insert(args.begin(), "--watch");
        return std::make_unique<ChildProgram>(kProgram, args,
                                              ProgramOptions{dir.path(), {"ZAV_REGISTRY=" + store.string()}});
    }

    // Broadcasts to every hub, as an application does.
    void broadcast(const std::string& text)
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(3865);
        to.sin_addr.s_addr = INADDR_BROADCAST;
        ASSERT_EQ(::sendto(sender_, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to),
                  static_cast<ssize_t>(text.size()));
    }

    // The watch has joined: the hub has had our heartbeat, so what it relays from now on reaches us.
    static void waitUntilJoined(ChildProgram& hub)
    {
        ASSERT_TRUE(hubHears(hub, {"source=zib-sondrik.one", "hbeat.app\n"})) << "the watch never announced itself";
    }

    static nlohmann::json nextEvent(ChildProgram& watch)
    {
        const std::optional<std::string> line = watch.readLine(15s);
        if (!line)
            return nlohmann::json();
        return nlohmann::json::parse(*line, nullptr, false);
    }

    // What the schema validator says of the JSON Lines: empty when every line fits.
    std::string schemaFaults(const std::string& lines)
    {
        const std::filesystem::path file = dir / "events.jsonl";
        std::ofstream(file, std::ios::binary) << lines;
        const ProgramResult checked = testing_support::runProgram(
            "/usr/bin/python3", {SONDRIK_JSON_VALIDATOR, "--lines", SONDRIK_WATCH_SCHEMA, file.string()});
        return checked.exitStatus == 0 ? std::string() : checked.out + checked.err + "\n" + lines;
    }

private:
    int sender_ = -1;
};

TEST_F(Watch, ASourceAppearsBeatsChangesEndsAndComesBack)
{
    ChildProgram& hub = startLoudHub();
    const std::unique_ptr<ChildProgram> watch = startWatch({"--json", "--no-request"});
    waitUntilJoined(hub);
    std::string stream;
    const auto expectEvent = [&](const nlohmann::json& expected) {
        const std::optional<std::string> line = watch->readLine(15s);
        ASSERT_TRUE(line) << "no event; expected " << expected.dump();
        stream += *line + "\n";
        nlohmann::json event = nlohmann::json::parse(*line, nullptr, false);
        ASSERT_TRUE(event.is_object()) << *line;
        event.erase("time");
        EXPECT_EQ(event, expected) << *line;
    };

    broadcast(heartbeat("acme-lamp.one", "hbeat.app", "1.0.0"));
    expectEvent({{"event", "appeared"},
                 {"source", "acme-lamp.one"},
                 {"address", "127.0.0.1"},
                 {"port", 41001},
                 {"interval_minutes", 5},
                 {"version", "1.0.0"},
                 {"schema", "hbeat.app"},
                 {"state", "alive"},
                 {"messages", 1}});
    broadcast(heartbeat("acme-lamp.one", "hbeat.app", "1.0.0")); // the same again: no event
    broadcast(heartbeat("acme-lamp.one", "hbeat.app", "1.1.0"));
    expectEvent({{"event", "changed"},
                 {"source", "acme-lamp.one"},
                 {"address", "127.0.0.1"},
                 {"port", 41001},
                 {"interval_minutes", 5},
                 {"version", "1.1.0"},
                 {"schema", "hbeat.app"},
                 {"state", "alive"},
                 {"messages", 3},
                 {"changes", {{"version", {{"old", "1.0.0"}, {"new", "1.1.0"}}}}}});
    broadcast(heartbeat("acme-lamp.one", "hbeat.end", "1.1.0"));
    expectEvent({{"event", "ended"},
                 {"source", "acme-lamp.one"},
                 {"address", "127.0.0.1"},
                 {"port", 41001},
                 {"interval_minutes", 5},
                 {"version", "1.1.0"},
                 {"schema", "hbeat.app"},
                 {"state", "ended"},
                 {"messages", 4}});
    broadcast(heartbeat("acme-lamp.one", "config.app", "1.1.0", "41009", "1", "10.0.0.7"));
    expectEvent({{"event", "returned"},
                 {"source", "acme-lamp.one"},
                 {"address", "127.0.0.1"},
                 {"port", 41001},
                 {"interval_minutes", 5},
                 {"version", "1.1.0"},
                 {"schema", "hbeat.app"},
                 {"state", "alive"},
                 {"messages", 5}});
    expectEvent({{"event", "changed"},
                 {"source", "acme-lamp.one"},
                 {"address", "10.0.0.7"},
                 {"port", 41009},
                 {"interval_minutes", 1},
                 {"version", "1.1.0"},
                 {"schema", "config.app"},
                 {"state", "alive"},
                 {"messages", 5},
                 {"changes",
                  {{"schema", {{"old", "hbeat.app"}, {"new", "config.app"}}},
                   {"address", {{"old", "127.0.0.1"}, {"new", "10.0.0.7"}}},
                   {"port", {{"old", 41001}, {"new", 41009}}},
                   {"interval_minutes", {{"old", 5}, {"new", 1}}}}}});

    watch->sendSignal(SIGINT);
    const ProgramResult result = watch->wait();
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    stream += result.out;
    const nlohmann::json summary = nlohmann::json::parse(result.out, nullptr, false);
    ASSERT_TRUE(summary.is_object()) << result.out;
    EXPECT_EQ(summary["event"], "summary");
    EXPECT_EQ(summary["sources"], 1);
    EXPECT_EQ(summary["alive"], 1);
    EXPECT_EQ(summary["messages"], 6) << "five of the lamp's and our own heartbeat, relayed by the hub";
    EXPECT_EQ(schemaFaults(stream), "");
    EXPECT_TRUE(hubHears(hub, {"source=zib-sondrik.one", "hbeat.end\n", "port=50000"}));
    EXPECT_FALSE(std::filesystem::exists(dir / "zavtest.html")) << "the watch writes no report";
}

struct StopCase {
    std::string description;
    std::vector<std::string> args;
    int signal; // 0: none, the watch ends by itself
};

void PrintTo(const StopCase& c, std::ostream* os)
{
    *os << c.description;
}

class WatchStops : public Watch, public ::testing::WithParamInterface<StopCase> {};

// Each way of ending leaves the network with an end heartbeat that carries the items of our
// heartbeat, so that the hub forgets us at once.
TEST_P(WatchStops, WithAnEndHeartbeatAndExitStatus0)
{
    ChildProgram& hub = startLoudHub();
    const std::unique_ptr<ChildProgram> watch = startWatch(GetParam().args);
    const std::optional<std::string> joined = hubHears(hub, {"source=zib-sondrik.one", "hbeat.app\n"});
    ASSERT_TRUE(joined);
    EXPECT_EQ(*joined, std::string("zav-stat\n{\nhop=1\nsource=zib-sondrik.one\ntarget=*\n}\nhbeat.app\n{\n"
                                   "interval=5\nport=50000\nremote-ip=127.0.0.1\nversion=1.0.0\n}\n") +
                           '\0');
    if (GetParam().signal != 0) {
        // The request follows the heartbeat; once the hub has it, the watch is in its wait.
        ASSERT_TRUE(hubHears(hub, {"hbeat.request\n", "command=request"}));
        watch->sendSignal(GetParam().signal);
    }
    const ProgramResult result = watch->wait();
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    const std::optional<std::string> end = hubHears(hub, {"source=zib-sondrik.one", "hbeat.end\n"});
    ASSERT_TRUE(end) << "the hub never heard our end heartbeat";
    EXPECT_EQ(*end, std::string("zav-stat\n{\nhop=1\nsource=zib-sondrik.one\ntarget=*\n}\nhbeat.end\n{\n"
                                "interval=5\nport=50000\nremote-ip=127.0.0.1\nversion=1.0.0\n}\n") +
                        '\0');
    EXPECT_NE(result.out.find("summary"), std::string::npos) << result.out;
}

INSTANTIATE_TEST_SUITE_P(Net, WatchStops,
                         ::testing::Values(StopCase{"ctrl c", {"--json"}, SIGINT},
                                           StopCase{"sigterm", {"--json"}, SIGTERM},
                                           StopCase{"for two seconds", {"--for", "2"}, 0}),
                         testing_support::nameOf<StopCase>);

TEST_F(Watch, WithoutARequestTheHubHearsOnlyOurHeartbeats)
{
    ChildProgram& hub = startLoudHub();
    const std::unique_ptr<ChildProgram> watch = startWatch({"--json", "--no-request", "--for", "1"});
    EXPECT_EQ(watch->wait().exitStatus, 0);
    std::vector<std::string> heard;
    while (const std::optional<std::string> text = hubHears(hub, {"source=zib-sondrik.one"})) {
        heard.push_back(text->substr(text->find("}\n") + 2, text->find("\n{\ninterval") - text->find("}\n") - 2));
        if (heard.back() == "hbeat.end")
            break;
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"hbeat.app", "hbeat.end"}));
}

// Markup, control bytes and bytes that are not UTF-8, in every text a heartbeat carries.
const std::string kHostileSource = "evil-<b>x\x1b[2J.one";
const std::string kHostileVersion = "\x1b]0;owned\x07<script>\xc2\x9b\x7f\xff\xfe";
// No line feed or carriage return: either would end the item's line.
const std::string kHostileAddress = "10.0\x01.0.1\x9b"
                                    "31m";

TEST_F(Watch, HostileValuesGiveValidJsonWithTheirBytesInHex)
{
    ChildProgram& hub = startLoudHub();
    const std::unique_ptr<ChildProgram> watch = startWatch({"--json", "--no-request"});
    waitUntilJoined(hub);
    broadcast(heartbeat(kHostileSource, "hbeat.app", kHostileVersion, "41001", "5", kHostileAddress));
    const std::optional<std::string> line = watch->readLine(15s);
    ASSERT_TRUE(line);
    watch->sendSignal(SIGINT);
    const ProgramResult result = watch->wait();
    EXPECT_EQ(schemaFaults(*line + "\n" + result.out), "");
    // No control character raw: C0 and DEL, nor C1 (U+0080 to U+009F, the bytes C2 80 to C2 9F).
    for (std::size_t i = 0; i < line->size(); ++i) {
        const auto c = static_cast<unsigned char>((*line)[i]);
        EXPECT_TRUE(c >= 0x20 && c != 0x7f) << "a raw control byte " << int(c) << " in " << *line;
        if (c == 0xc2 && i + 1 < line->size()) {
            EXPECT_GT(static_cast<unsigned char>((*line)[i + 1]), 0x9f) << "a raw C1 control in " << *line;
        }
    }
    const nlohmann::json event = nlohmann::json::parse(*line, nullptr, false);
    ASSERT_TRUE(event.is_object()) << *line;
    // The parser lower-cases the source; its bytes are all UTF-8.
    EXPECT_EQ(event["source"], "evil-<b>x\x1b[2j.one");
    EXPECT_FALSE(event.contains("source_bytes"));
    EXPECT_EQ(event["version"], "\x1b]0;owned\x07<script>\xc2\x9b\x7f\xef\xbf\xbd\xef\xbf\xbd");
    EXPECT_EQ(event["version_bytes"], "1b5d303b6f776e6564073c7363726970743ec29b7ffffe");
    ASSERT_TRUE(event.contains("address_bytes")) << *line;
    EXPECT_EQ(event["address_bytes"], "31302e30012e302e319b33316d");
}

TEST_F(Watch, HostileValuesNeverReachThePlainLinesRaw)
{
    ChildProgram& hub = startLoudHub();
    const std::unique_ptr<ChildProgram> watch = startWatch({"--no-request"});
    waitUntilJoined(hub);
    broadcast(heartbeat(kHostileSource, "hbeat.app", kHostileVersion, "41001", "5", kHostileAddress));
    const std::optional<std::string> line = watch->readLine(15s);
    ASSERT_TRUE(line);
    watch->sendSignal(SIGINT);
    watch->wait();
    EXPECT_NE(line->find(" appeared evil-<b>x\\x1b[2j.one address=10.0\\x01.0.1\\x9b31m port=41001 "
                         "interval_minutes=5 version=\\x1b]0;owned\\x07<script>\\xc2\\x9b\\x7f\\xff\\xfe "
                         "schema=hbeat.app state=alive messages=1"),
              std::string::npos)
        << *line;
    // No control character raw: C0 and DEL, nor C1 (U+0080 to U+009F, the bytes C2 80 to C2 9F).
    for (std::size_t i = 0; i < line->size(); ++i) {
        const auto c = static_cast<unsigned char>((*line)[i]);
        EXPECT_TRUE(c >= 0x20 && c != 0x7f) << "a raw control byte " << int(c) << " in " << *line;
        if (c == 0xc2 && i + 1 < line->size()) {
            EXPECT_GT(static_cast<unsigned char>((*line)[i + 1]), 0x9f) << "a raw C1 control in " << *line;
        }
    }
}

// The table keeps the sources heard last; the others are counted as forgotten.
TEST_F(Watch, TheTableKeepsItsBoundUnderManySources)
{
    start(kFakeHub, {"quiet", "buffer=4194304"});
    // Its own heartbeat, before the watch starts, tells the hub where to pass our request on to.
    startApp({"source=acme-dev.n", "sources=600", "reply=hbeat.app"});
    const std::unique_ptr<ChildProgram> watch = startWatch({"--json", "--max-sources", "200", "--for", "3"});
    const ProgramResult result = watch->wait();
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    const std::size_t summaryAt = result.out.rfind("{\"event\":\"summary\"");
    ASSERT_NE(summaryAt, std::string::npos) << result.out;
    const nlohmann::json summary = nlohmann::json::parse(result.out.substr(summaryAt), nullptr, false);
    EXPECT_EQ(summary["sources"], 200);
    EXPECT_EQ(summary["forgotten"], 400);
    EXPECT_EQ(schemaFaults(result.out), "");
}

TEST_F(Watch, WithoutAUsableAddressItSaysWhyAsTheTestsDoAndExits1)
{
    settings({"\"ListenOnAddress\"=\"10.9.9.9\""});
    const std::unique_ptr<ChildProgram> watch = startWatch({"--json"});
    const ProgramResult result = watch->wait(60s);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, "") << "no event, no summary";
    EXPECT_NE(result.err.find("Zav messages could not be sent or received, because the test could not open a UDP "
                              "port on the address 10.9.9.9"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("Check that the ListenOn address in the registry is an IP address of this PC"),
              std::string::npos)
        << result.err;
}

} // namespace

// `sondrik --run` with its standard error on a terminal (a pseudo-terminal of the test's) or on a
// pipe, in a private network namespace with a holder of the hub port, so that the Hub test waits
// for the port lister. The program is installed into the test's folder, bin/ beside
// libexec/sondrik/, so that the lister it starts is the one the test puts there.
#include "PrivateNetwork.h"
#include "Program.h"
#include "TempDir.h"
#include "ZavStore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using testing_support::ChildProgram;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;
using Clock = std::chrono::steady_clock;

const std::filesystem::path kProgram = SONDRIK_PROGRAM;
const std::filesystem::path kPortLister = SONDRIK_PORT_LISTER;
const std::filesystem::path kHolder = SONDRIK_SOCKET_HOLDER;

constexpr unsigned short kColumns = 100;
const std::string kErase = "\r\033[K";

// A hard link where the file system allows it (the program is large), else a copy.
void install(const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::filesystem::create_directories(to.parent_path());
    std::error_code error;
    std::filesystem::create_hard_link(from, to, error);
    if (error)
        std::filesystem::copy_file(from, to);
}

class TerminalProgress : public ::testing::Test {
protected:
    void SetUp() override
    {
        SONDRIK_REQUIRE_PRIVATE_NETWORK();
        install(kProgram, dir / "bin" / "sondrik");
        testing_support::writeZavStore(dir / "registry.reg",
                                       {"\"BroadcastAddress\"=\"255.255.255.255\"", "\"ListenOnAddress\"=\"127.0.0.1\"",
                                        "\"ListenToAddresses\"=\"127.0.0.1\""});
        std::filesystem::create_directory(work);
        // The hub port is held, so the Hub test asks the lister who holds it.
        hub.emplace(kHolder, std::vector<std::string>{"udp4:3865"});
        ASSERT_EQ(hub->readLine(10s), std::optional<std::string>("ready"));
    }

    // A lister of the test's own, a shell script, in place of the installed one.
    void listerScript(const std::string& body)
    {
        const auto path = dir / "libexec" / "sondrik" / "portlist";
        std::filesystem::create_directories(path.parent_path());
        writeFile(path, "#!/bin/sh\n" + body + "\n");
        ::chmod(path.c_str(), 0755);
    }

    // The program as a user starts it from a shell: standard error on a terminal or on a pipe.
    std::unique_ptr<ChildProgram> start(bool onTerminal)
    {
        testing_support::ProgramOptions options;
        options.workingDirectory = work;
        options.environment = {"ZAV_REGISTRY=" + (dir / "registry.reg").string(), "TERM=xterm"};
        options.errorTerminalColumns = onTerminal ? kColumns : 0;
        return std::make_unique<ChildProgram>(dir / "bin" / "sondrik",
                                              std::vector<std::string>{"--run", "--tests", "settings,hub"}, options);
    }

    TempDir dir;
    std::filesystem::path work = dir / "work";
    std::optional<ChildProgram> hub;
};

// On a terminal the line names each test and counts the lister's wait down, and is erased before
// the program ends; on a pipe nothing of it is written. The findings on standard output are the same.
TEST_F(TerminalProgress, IsDrawnOnATerminalOnly)
{
    install(kPortLister, dir / "libexec" / "sondrik" / "portlist");
    std::string findings[2];
    for (const bool onTerminal : {true, false}) {
        SCOPED_TRACE(onTerminal ? "terminal" : "pipe");
        const auto program = start(onTerminal);
        ASSERT_TRUE(program->started());
        const testing_support::ProgramResult result = program->wait(60s);
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        findings[onTerminal ? 0 : 1] = result.out;
        if (onTerminal) {
            const std::string& err = result.err;
            for (const std::string part : {"\rTesting: Network Settings\033[K", "\rTesting: Hub\033[K",
                                           "\rTesting: Hub - Listing the ports in use, 5 s left\033[K"})
                EXPECT_NE(err.find(part), std::string::npos) << part << "\nin:\n" << err;
            EXPECT_TRUE(err.ends_with(kErase)) << err;
        } else {
            EXPECT_EQ(result.err, "");
        }
    }
    EXPECT_EQ(findings[0], findings[1]);
    EXPECT_NE(findings[0].find("Report written to"), std::string::npos) << findings[0];
}

// Ctrl+C while the Hub test waits for a lister that hangs: the wait ends at once, the lister is
// killed, no report is written (the earlier one stays as it was), and the program exits with 130.
TEST_F(TerminalProgress, CtrlCDuringAWaitCancelsTheRunAtOnce)
{
    listerScript("echo $$ > '" + (dir / "lister.pid").string() + "'; exec sleep 600");
    writeFile(work / "zavtest.html", "an earlier report\n");
    const auto program = start(true);
    ASSERT_TRUE(program->started());
    // Its wait has begun, and the countdown moves.
    ASSERT_TRUE(program->waitForError("Listing the ports in use, 5 s left", 30s)) << program->errorSoFar();
    ASSERT_TRUE(program->waitForError("Listing the ports in use, 4 s left", 30s)) << program->errorSoFar();

    program->sendSignal(SIGINT);
    const auto interrupted = Clock::now();
    const testing_support::ProgramResult result = program->wait(30s);
    const double seconds = std::chrono::duration<double>(Clock::now() - interrupted).count();
    EXPECT_EQ(result.exitStatus, 130) << result.err;
    // The lister's own time limit ends the wait 4 s from here, and the run would go on to a report.
    EXPECT_LT(seconds, 3.0) << "the wait did not end with the interrupt";
    EXPECT_TRUE(result.err.ends_with(kErase + "sondrik: cancelled; no report was written\r\n")) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(readFile(work / "zavtest.html"), "an earlier report\n");
    const std::string pid = readFile(dir / "lister.pid");
    ASSERT_FALSE(pid.empty());
    EXPECT_TRUE(testing_support::processEnds(static_cast<pid_t>(std::stol(pid)))) << "the lister was left running";
}

} // namespace

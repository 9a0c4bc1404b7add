// The child-process service against real programs: /bin/sh scripts given on its command line.
#include "platform/CancelSignal.h"
#include "platform/posix/PosixProcessLauncher.h"

#include "PlatformDoubles.h"
#include "Program.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <thread>

namespace {

using namespace std::chrono_literals;
using platform::ProcessEnd;
using platform::ProcessOutcome;
using platform::ProcessRequest;
using testing_support::ProgressEvent;
using testing_support::readFile;
using testing_support::RecordingProgress;
using testing_support::TempDir;

const std::string kShell = "/bin/sh";

ProcessRequest shell(const std::string& script, const std::filesystem::path& workingDirectory = {},
                     std::chrono::milliseconds timeLimit = 60s)
{
    return ProcessRequest{kShell, {"sh", "-c", script}, workingDirectory.string(), timeLimit};
}

std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

int openDescriptors()
{
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// True when the process whose id the program wrote down no longer runs (an empty id names none).
bool ends(const std::string& pid)
{
    return pid.empty() || testing_support::processEnds(static_cast<pid_t>(std::stol(pid)));
}

bool hasChildrenLeft()
{
    return ::waitpid(-1, nullptr, WNOHANG) != -1 || errno != ECHILD;
}

struct StatusCase {
    std::string script;
    ProcessEnd end;
    int exitStatus;
};

void PrintTo(const StatusCase& c, std::ostream* os)
{
    *os << "'" << c.script << "'";
}

class ProcessLauncherStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(ProcessLauncherStatus, ReportsHowTheProgramEnded)
{
    platform::CancelSignal cancel;
    platform::PosixProcessLauncher launcher;
    const StatusCase& c = GetParam();
    const ProcessOutcome outcome = launcher.run(shell(c.script), cancel);
    EXPECT_EQ(outcome.end, c.end);
    EXPECT_EQ(outcome.exitStatus, c.exitStatus);
    EXPECT_FALSE(hasChildrenLeft()) << "the child is reaped";
}

INSTANTIATE_TEST_SUITE_P(Cases, ProcessLauncherStatus,
                         ::testing::Values(StatusCase{"exit 0", ProcessEnd::Exited, 0},
                                           StatusCase{"exit 1", ProcessEnd::Exited, 1},
                                           StatusCase{"exit 42", ProcessEnd::Exited, 42},
                                           StatusCase{"exit 255", ProcessEnd::Exited, 255},
                                           StatusCase{"kill -SEGV $$", ProcessEnd::EndedAbnormally, -1},
                                           StatusCase{"kill -KILL $$", ProcessEnd::EndedAbnormally, -1}));

struct NotStartedCase {
    std::string name;
    std::string program;       // relative to the test's folder
    std::string workingFolder; // relative to the test's folder; empty: ours
};

void PrintTo(const NotStartedCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProcessLauncherNotStarted : public ::testing::TestWithParam<NotStartedCase> {};

TEST_P(ProcessLauncherNotStarted, GivesMinusOne)
{
    TempDir dir;
    testing_support::writeFile(dir / "plain", "#!/bin/sh\nexit 0\n"); // not executable
    std::filesystem::create_directory(dir / "folder");
    std::filesystem::copy_file(kShell, dir / "sh");
    const NotStartedCase& c = GetParam();
    platform::CancelSignal cancel;
    platform::PosixProcessLauncher launcher;
    const ProcessRequest request{(dir / c.program).string(),
                                 {"x", "-c", "exit 0"},
                                 c.workingFolder.empty() ? std::string() : (dir / c.workingFolder).string(),
                                 60s};
    const ProcessOutcome outcome = launcher.run(request, cancel);
    EXPECT_EQ(outcome.end, ProcessEnd::NotStarted);
    EXPECT_EQ(outcome.exitStatus, -1);
    EXPECT_FALSE(hasChildrenLeft());
}

INSTANTIATE_TEST_SUITE_P(Cases, ProcessLauncherNotStarted,
                         ::testing::Values(NotStartedCase{"missing program", "nosuch", ""},
                                           NotStartedCase{"not executable", "plain", ""},
                                           NotStartedCase{"a folder", "folder", ""},
                                           NotStartedCase{"missing working folder", "sh", "nosuch"}));

// The tests of waiting run with both ways of waiting: a pidfd, and the polling of older kernels.
class ProcessLauncher : public ::testing::TestWithParam<platform::PosixProcessLauncher::Wait> {
protected:
    platform::PosixProcessLauncher launcher{GetParam()};
};

TEST_P(ProcessLauncher, ExitStatusAndAbnormalEnd)
{
    platform::CancelSignal cancel;
    const ProcessOutcome exited = launcher.run(shell("exit 7"), cancel);
    EXPECT_EQ(exited.end, ProcessEnd::Exited);
    EXPECT_EQ(exited.exitStatus, 7);
    const ProcessOutcome killed = launcher.run(shell("kill -TERM $$"), cancel);
    EXPECT_EQ(killed.end, ProcessEnd::EndedAbnormally);
    EXPECT_EQ(killed.exitStatus, -1);
    EXPECT_FALSE(hasChildrenLeft());
}

TEST_P(ProcessLauncher, GivesTheArgumentsAsTheyAreWithoutAShellInTheWorkingFolder)
{
    TempDir dir;
    platform::CancelSignal cancel;
    // argv[0] is ours to choose; an argument with spaces and quotes arrives as one argument.
    const ProcessRequest request{kShell,
                                 {"cports.exe", "-c", "tr '\\0' '\\n' < /proc/$$/cmdline > argv.txt; pwd > pwd.txt",
                                  "/stab", "two words; \"quoted\" $HOME"},
                                 dir.path().string(),
                                 60s};
    const ProcessOutcome outcome = launcher.run(request, cancel);
    ASSERT_EQ(outcome.end, ProcessEnd::Exited);
    EXPECT_EQ(readFile(dir / "argv.txt"),
              "cports.exe\n-c\n" + request.arguments[2] + "\n/stab\ntwo words; \"quoted\" $HOME\n");
    EXPECT_EQ(trimmed(readFile(dir / "pwd.txt")), dir.path().string());
}

TEST_P(ProcessLauncher, ChildHasItsOwnGroupNullInputAndOutputAndDefaultSignals)
{
    TempDir dir;
    platform::CancelSignal cancel;
    // Ignored and blocked signals would otherwise pass to the child through exec.
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &previous);
    sigset_t blocked;
    sigset_t previousMask;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    ::pthread_sigmask(SIG_BLOCK, &blocked, &previousMask);

    const ProcessOutcome outcome =
        // The masks are read first and by the shell itself: while it forks a command, the shell
        // blocks every signal for a moment, and a reader started then would see that instead.
        launcher.run(shell("while read -r line; do case $line in SigBlk*|SigIgn*) echo \"$line\";; esac; "
                           "done < /proc/$$/status > signals; "
                           "echo $$ > pid; cut -d' ' -f5 /proc/$$/stat > group; "
                           "streams=$(readlink /proc/$$/fd/0 /proc/$$/fd/1); echo \"$streams\" > streams",
                           dir.path()),
                     cancel);
    ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    ::sigaction(SIGPIPE, &previous, nullptr);

    ASSERT_EQ(outcome.end, ProcessEnd::Exited);
    EXPECT_EQ(readFile(dir / "group"), readFile(dir / "pid"));
    EXPECT_EQ(readFile(dir / "streams"), "/dev/null\n/dev/null\n");
    // Masks in hexadecimal, signal n at bit n-1. The C library keeps its own real-time signals 32
    // and 33 to itself, so only the ordinary signals 1 to 31 are the child's to see.
    const std::string signals = readFile(dir / "signals");
    ASSERT_EQ(signals.size(), 2 * std::string("SigXxx:\t0000000000000000\n").size()) << signals;
    EXPECT_EQ(std::stoull(signals.substr(8, 16), nullptr, 16) & 0x7fffffffu, 0u) << "blocked: " << signals;
    EXPECT_EQ(std::stoull(signals.substr(33, 16), nullptr, 16) & 0x7fffffffu, 0u) << "ignored: " << signals;
}

TEST_P(ProcessLauncher, AProgramPastItsTimeLimitIsKilledWithWhatItStarted)
{
    TempDir dir;
    platform::CancelSignal cancel;
    const ProcessOutcome outcome =
        launcher.run(shell("sleep 600 & echo $! > grandchild; wait", dir.path(), 300ms), cancel);
    EXPECT_EQ(outcome.end, ProcessEnd::TimedOut);
    EXPECT_EQ(outcome.exitStatus, -1);
    EXPECT_FALSE(hasChildrenLeft());
    const std::string grandchild = trimmed(readFile(dir / "grandchild"));
    ASSERT_FALSE(grandchild.empty());
    EXPECT_TRUE(ends(grandchild)) << "the program's own child is killed with it";
}

TEST_P(ProcessLauncher, CancelEndsAWaitAtOnceAndKillsWhatItStarted)
{
    TempDir dir;
    platform::CancelSignal cancel;
    std::thread canceller([&] {
        // Cancel once the program is surely running, with its child started.
        for (int i = 0; i < 3000 && !std::filesystem::exists(dir / "grandchild"); ++i)
            std::this_thread::sleep_for(10ms);
        cancel.raise();
    });
    const ProcessOutcome outcome =
        launcher.run(shell("sleep 600 & echo $! > grandchild.new; mv grandchild.new grandchild; wait", dir.path(),
                           std::chrono::hours(1)),
                     cancel);
    canceller.join();
    EXPECT_EQ(outcome.end, ProcessEnd::Cancelled);
    EXPECT_FALSE(hasChildrenLeft());
    EXPECT_TRUE(ends(trimmed(readFile(dir / "grandchild"))));
}

TEST_P(ProcessLauncher, NothingStartsWhenTheRunIsAlreadyCancelled)
{
    TempDir dir;
    platform::CancelSignal cancel;
    cancel.raise();
    const ProcessOutcome outcome = launcher.run(shell("touch started", dir.path()), cancel);
    EXPECT_EQ(outcome.end, ProcessEnd::Cancelled);
    EXPECT_FALSE(std::filesystem::exists(dir / "started"));
}

TEST_P(ProcessLauncher, LeavesNoDescriptorOpenWhicheverWayTheProgramEnds)
{
    TempDir dir;
    const int before = openDescriptors();
    {
        platform::CancelSignal cancel;
        launcher.run(shell("exit 3"), cancel);
        launcher.run(shell("sleep 600", {}, 50ms), cancel);
        launcher.run(ProcessRequest{(dir / "nosuch").string(), {"nosuch"}, {}, 1s}, cancel);
        std::thread canceller([&cancel] {
            std::this_thread::sleep_for(100ms);
            cancel.raise();
        });
        launcher.run(shell("sleep 600"), cancel);
        canceller.join();
    }
    EXPECT_EQ(openDescriptors(), before);
}

// The wait for a started program is told to the run's progress with its time limit, and its end is
// told however the program ends: the front ends count it down and stop counting.
TEST_P(ProcessLauncher, TellsTheRunsProgressOfTheWaitForAStartedProgram)
{
    const std::vector<ProgressEvent> oneWait = {testing_support::waitStarted(platform::WaitKind::Helper, 2s),
                                                testing_support::waitEnded()};
    struct Case {
        const char* name;
        std::string script;
        bool cancelDuringTheWait;
        ProcessEnd end;
    };
    for (const Case& c : {Case{"exits", "exit 0", false, ProcessEnd::Exited},
                          Case{"past its time limit", "sleep 600", false, ProcessEnd::TimedOut},
                          Case{"cancelled", "sleep 600", true, ProcessEnd::Cancelled}}) {
        SCOPED_TRACE(c.name);
        platform::CancelSignal cancel;
        RecordingProgress progress;
        ProcessRequest request = shell(c.script, {}, 2s);
        request.progress = &progress;
        // Cancels once the wait has been told to have begun, so the start is told before the wait.
        std::thread canceller([&] {
            if (!c.cancelDuringTheWait)
                return;
            for (int i = 0; i < 3000 && progress.events().empty(); ++i)
                std::this_thread::sleep_for(1ms);
            cancel.raise();
        });
        const ProcessOutcome outcome = launcher.run(request, cancel);
        canceller.join();
        EXPECT_EQ(outcome.end, c.end);
        EXPECT_EQ(progress.events(), oneWait);
    }
}

// Nothing is waited for, so nothing is told: a program that does not start, a run already cancelled.
TEST_P(ProcessLauncher, TellsNoWaitWhenNothingStarts)
{
    TempDir dir;
    RecordingProgress progress;
    platform::CancelSignal cancel;
    launcher.run(ProcessRequest{(dir / "nosuch").string(), {"nosuch"}, {}, 1s, &progress}, cancel);
    cancel.raise();
    ProcessRequest request = shell("exit 0");
    request.progress = &progress;
    launcher.run(request, cancel);
    EXPECT_EQ(progress.events(), std::vector<ProgressEvent>{});
}

INSTANTIATE_TEST_SUITE_P(Waits, ProcessLauncher,
                         ::testing::Values(platform::PosixProcessLauncher::Wait::Pidfd,
                                           platform::PosixProcessLauncher::Wait::Polling),
                         [](const auto& param) {
                             return param.param == platform::PosixProcessLauncher::Wait::Pidfd ? "Pidfd" : "Polling";
                         });

} // namespace

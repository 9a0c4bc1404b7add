// `sondrik --run` with its standard error on a terminal (a pseudo-terminal of the test's) or on a
// pipe, in a private network namespace with a holder of the hub port, so that the Hub test waits
// for the port lister. The program is installed into the test's folder, bin/ beside
// libexec/sondrik/, so that the lister it starts is the one the test puts there.
#include "PrivateNetwork.h"
#include "TempDir.h"
#include "Program.h"
#include "ZavStore.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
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

constexpr int kColumns = 100;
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

// The program as a user starts it from a shell: standard error on a terminal (the slave side of a
// pseudo-terminal, which becomes its controlling terminal) or on a pipe; standard output on a pipe.
class RunningProgram {
public:
    RunningProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                   const std::filesystem::path& folder, const std::vector<std::string>& environment, bool onTerminal)
    {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return;
        std::string terminalName;
        int errWrite = -1;
        if (onTerminal) {
            errFd_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
            char name[128];
            if (errFd_ < 0 || ::grantpt(errFd_) != 0 || ::unlockpt(errFd_) != 0 ||
                ::ptsname_r(errFd_, name, sizeof name) != 0)
                return;
            terminalName = name;
            const winsize size{24, kColumns, 0, 0};
            ::ioctl(errFd_, TIOCSWINSZ, &size);
        } else {
            int err[2];
            if (::pipe2(err, O_CLOEXEC) != 0)
                return;
            errFd_ = err[0];
            errWrite = err[1];
        }
        std::vector<std::string> argv{program.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> argvPointers;
        for (std::string& arg : argv)
            argvPointers.push_back(arg.data());
        argvPointers.push_back(nullptr);

        pid_ = ::fork();
        if (pid_ == 0) {
            // Only async-signal-safe calls from here, bar the environment, which is ours alone now.
            ::setsid();
            const int errTarget = onTerminal ? ::open(terminalName.c_str(), O_RDWR) : errWrite;
            const int nothing = ::open("/dev/null", O_RDONLY);
            if (errTarget < 0 || nothing < 0 || ::dup2(nothing, STDIN_FILENO) < 0 || ::dup2(out[1], STDOUT_FILENO) < 0 ||
                ::dup2(errTarget, STDERR_FILENO) < 0 || ::chdir(folder.c_str()) != 0)
                ::_exit(127);
            for (const std::string& assignment : environment)
                ::putenv(const_cast<char*>(assignment.c_str()));
            ::execv(argvPointers[0], argvPointers.data());
            ::_exit(127);
        }
        ::close(out[1]);
        if (errWrite >= 0)
            ::close(errWrite);
        outFd_ = out[0];
    }

    ~RunningProgram()
    {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        for (const int fd : {outFd_, errFd_})
            if (fd >= 0)
                ::close(fd);
    }

    bool started() const { return pid_ > 0; }
    void interrupt() { ::kill(pid_, SIGINT); }

    // Reads until standard error holds `part`; false when the time passes or the program ends first.
    bool waitForErr(const std::string& part, std::chrono::milliseconds timeout)
    {
        const auto deadline = Clock::now() + timeout;
        while (err_.find(part) == std::string::npos) {
            if (Clock::now() >= deadline || !pump(deadline))
                return false;
        }
        return true;
    }

    // Reads to the end and collects the exit status; -1 when it did not exit by itself in time.
    int wait(std::chrono::milliseconds timeout)
    {
        const auto deadline = Clock::now() + timeout;
        while (pump(deadline)) {
        }
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (Clock::now() >= deadline)
                return -1;
            std::this_thread::sleep_for(5ms);
        }
        reaped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    const std::string& out() const { return out_; }
    const std::string& err() const { return err_; }

private:
    // Reads what is ready on either stream; false once both have ended or at the deadline.
    bool pump(Clock::time_point deadline)
    {
        if (outFd_ < 0 && errFd_ < 0)
            return false;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
        if (::poll(fds, 2, static_cast<int>(left.count())) < 0)
            return errno == EINTR;
        int* ends[2] = {&outFd_, &errFd_};
        std::string* sinks[2] = {&out_, &err_};
        for (int i = 0; i < 2; ++i) {
            if (*ends[i] < 0 || fds[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::read(*ends[i], buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                // A terminal whose last writer has gone reads EIO.
                ::close(*ends[i]);
                *ends[i] = -1;
            }
        }
        return true;
    }

    pid_t pid_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
    std::string out_;
    std::string err_;
    bool reaped_ = false;
};

bool ends(pid_t pid)
{
    for (int i = 0; i < 1000; ++i) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string content;
        std::getline(stat, content);
        const auto close = content.rfind(')');
        if (content.empty() || (close != std::string::npos && content.substr(close + 2, 1) == "Z"))
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

class TerminalProgress : public ::testing::Test {
protected:
    void SetUp() override
    {
        SONDRIK_REQUIRE_PRIVATE_NETWORK();
        install(kProgram, dir / "bin" / "sondrik");
        testing_support::writeZavStore(dir / "registry.reg", {"\"BroadcastAddress\"=\"255.255.255.255\"",
                                                              "\"ListenOnAddress\"=\"127.0.0.1\"",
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

    RunningProgram start(bool onTerminal)
    {
        return RunningProgram(dir / "bin" / "sondrik", {"--run", "--tests", "settings,hub"}, work,
                              {"ZAV_REGISTRY=" + (dir / "registry.reg").string(), "TERM=xterm"}, onTerminal);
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
        RunningProgram program = start(onTerminal);
        ASSERT_TRUE(program.started());
        EXPECT_EQ(program.wait(60s), 0) << program.err();
        findings[onTerminal ? 0 : 1] = program.out();
        if (onTerminal) {
            const std::string& err = program.err();
            for (const std::string part : {"\rTesting: Network Settings\033[K", "\rTesting: Hub\033[K",
                                           "\rTesting: Hub - Listing the ports in use, 5 s left\033[K"})
                EXPECT_NE(err.find(part), std::string::npos) << part << "\nin:\n" << err;
            EXPECT_TRUE(err.ends_with(kErase)) << err;
        } else {
            EXPECT_EQ(program.err(), "");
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
    RunningProgram program = start(true);
    ASSERT_TRUE(program.started());
    // Its wait has begun, and the countdown moves.
    ASSERT_TRUE(program.waitForErr("Listing the ports in use, 5 s left", 30s)) << program.err();
    ASSERT_TRUE(program.waitForErr("Listing the ports in use, 4 s left", 30s)) << program.err();

    program.interrupt();
    const auto interrupted = Clock::now();
    const int status = program.wait(30s);
    const double seconds = std::chrono::duration<double>(Clock::now() - interrupted).count();
    EXPECT_EQ(status, 130) << program.err();
    // The lister's own time limit ends the wait 4 s from here, and the run would go on to a report.
    EXPECT_LT(seconds, 3.0) << "the wait did not end with the interrupt";
    EXPECT_TRUE(program.err().ends_with(kErase + "sondrik: cancelled; no report was written\r\n")) << program.err();
    EXPECT_EQ(program.out(), "");
    EXPECT_EQ(readFile(work / "zavtest.html"), "an earlier report\n");
    const std::string pid = readFile(dir / "lister.pid");
    ASSERT_FALSE(pid.empty());
    EXPECT_TRUE(ends(static_cast<pid_t>(std::stol(pid)))) << "the lister was left running";
}

} // namespace

// The simulated LAN for scripts (scripts/lan.sh, which try-it and the whole-run benchmark use):
// however the script ends, no process of its LAN is left, and it builds nothing outside the
// namespaces it made. Each test runs in a private network namespace of its own first, so that even
// a broken script could only touch that one.
#include "PrivateNetwork.h"
#include "Program.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using testing_support::ChildProgram;
using testing_support::ProgramOptions;
using testing_support::runProgram;
using testing_support::TempDir;

const std::filesystem::path kLanScript = SONDRIK_LAN_SCRIPT;

void writeScript(const std::filesystem::path& path, const std::string& body)
{
    std::ofstream(path) << "#!/usr/bin/env bash\nset -euo pipefail\ntrap 'exit 130' INT TERM\nsource '"
                        << kLanScript.string() << "'\n"
                        << body;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// The processes whose PID namespace is `pidNamespace` ("pid:[N]").
std::vector<pid_t> processesIn(const std::string& pidNamespace)
{
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        std::error_code gone;
        if (name.find_first_not_of("0123456789") == std::string::npos &&
            std::filesystem::read_symlink(entry.path() / "ns" / "pid", gone).string() == pidNamespace)
            found.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return found;
}

bool noneLeftWithin(const std::string& pidNamespace, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!processesIn(pidNamespace).empty()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

struct Ending {
    const char* name;
    bool wholeGroup; // Ctrl+C reaches every process of the terminal's foreground group
    int signal;
    int exitStatus; // -1: ended by `signal` itself
};

void PrintTo(const Ending& ending, std::ostream* out)
{
    *out << ending.name;
}

class LanScriptEnding : public ::testing::TestWithParam<Ending> {
protected:
    void SetUp() override { SONDRIK_REQUIRE_PRIVATE_NETWORK(); }
    TempDir dir;
};

TEST_P(LanScriptEnding, LeavesNoProcessOfItsLanBehind)
{
    const Ending& ending = GetParam();
    const auto script = dir / "lan-up.sh";
    writeScript(script, "lan_enter \"$(realpath \"$0\")\" \"$@\"\n"
                        "trap lan_down EXIT\n"
                        "lan_up 3\n"
                        "lan_start 2 /dev/null sleep 1000\n"
                        "lan_start 3 /dev/null sleep 1000\n"
                        "echo \"up $(readlink /proc/self/ns/pid)\"\n"
                        "sleep 1000 &\n"
                        "wait\n");
    // setsid: the script leads a process group of its own, as a command typed at a terminal does.
    ChildProgram run("/usr/bin/setsid", {"bash", script.string()});
    const auto up = run.readLine(30s);
    ASSERT_TRUE(up.has_value() && up->starts_with("up pid:[")) << up.value_or("(nothing)") << run.wait(1s).err;
    const std::string pidNamespace = up->substr(3);
    ASSERT_GE(processesIn(pidNamespace).size(), 5u) << "the script, its PC holders and its programs";

    if (ending.wholeGroup)
        ::kill(-run.pid(), ending.signal);
    else
        run.sendSignal(ending.signal);
    const auto result = run.wait(30s);
    EXPECT_FALSE(result.timedOut);
    if (ending.exitStatus >= 0)
        EXPECT_EQ(result.exitStatus, ending.exitStatus) << result.err;
    else
        EXPECT_EQ(result.signal, ending.signal) << result.err;
    if (!noneLeftWithin(pidNamespace, 10s)) {
        const auto left = processesIn(pidNamespace);
        ADD_FAILURE() << left.size() << " processes of the LAN are left";
        for (const pid_t pid : left) // so that a failure leaves nothing running either
            ::kill(pid, SIGKILL);
    }
}

INSTANTIATE_TEST_SUITE_P(Endings, LanScriptEnding,
                         ::testing::Values(Ending{"CtrlC", true, SIGINT, 130},
                                           Ending{"KillOfTheScript", false, SIGKILL, -1}),
                         [](const ::testing::TestParamInfo<Ending>& param) { return std::string(param.param.name); });

struct Misuse {
    const char* name;
    std::vector<std::string> environment;
};

void PrintTo(const Misuse& misuse, std::ostream* out)
{
    *out << misuse.name;
}

class LanScriptMisuse : public ::testing::TestWithParam<Misuse> {
protected:
    void SetUp() override { SONDRIK_REQUIRE_PRIVATE_NETWORK(); }
    TempDir dir;
};

// A script that builds its LAN without entering the namespaces first would build it in whatever
// network it runs in: refused, and nothing is built.
TEST_P(LanScriptMisuse, BuildsNothingOutsideItsOwnNamespaces)
{
    const auto script = dir / "no-enter.sh";
    writeScript(script, "lan_up 2\necho built\n");
    const auto result = runProgram("/bin/bash", {script.string()}, ProgramOptions{{}, GetParam().environment}, 10s);
    EXPECT_EQ(result.exitStatus, 1) << result.out << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("lan_up runs only inside the namespaces that lan_enter makes"), std::string::npos)
        << result.err;
    EXPECT_NE(runProgram("/usr/sbin/ip", {"link", "show", "zavlan"}).exitStatus, 0) << "a bridge was built";
}

INSTANTIATE_TEST_SUITE_P(Scripts, LanScriptMisuse,
                         ::testing::Values(Misuse{"WithoutEntering", {}},
                                           Misuse{"WithTheMarkerButNotAsTheFirstProcess", {"SONDRIK_LAN_INSIDE=1"}}),
                         [](const ::testing::TestParamInfo<Misuse>& param) { return std::string(param.param.name); });

} // namespace

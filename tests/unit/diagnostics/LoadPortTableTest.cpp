// loadPortTable against real spawned programs: stand-in listers that fail, hang, or write their
// file, and the real lister. Every call must leave no private folder behind.
#include "diagnostics/PortTable.h"
#include "platform/CancelSignal.h"
#include "platform/Services.h"
#include "platform/posix/PosixProcessLauncher.h"

#include "PlatformDoubles.h"
#include "StandInLister.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <thread>

using diagnostics::kPortListerTimeLimit;
using diagnostics::loadPortTable;
using diagnostics::PortTable;

namespace {

using namespace std::chrono_literals;
using testing_support::readFile;
using testing_support::ScopedWorkingDirectory;
using testing_support::TempDir;
using testing_support::writeFile;

const std::string kRow = "zavhub\t4711\tUDP\t3865\t0.0.0.0\t0.0.0.0\t0\tUNCONN\tIPv4\t1\t0\troot\t/usr/bin/zavhub\t"
                         "zavhub\t1\t3\t0\t0\tzavhub\t\n";

class LoadPortTable : public ::testing::Test {
protected:
    // Runs before the members are destroyed, so tmp still exists here; every load, failed or not,
    // must have removed the folder it made inside tmp.
    void TearDown() override
    {
        EXPECT_TRUE(std::filesystem::is_empty(tmp.path())) << "a private folder was left behind";
    }

    // The generous default limit lets only the hang and cancel tests reach a time limit or a
    // cancel.
    std::optional<PortTable> load(const std::string& lister, std::chrono::milliseconds limit = 60s)
    {
        // run.services() hands loadPortTable the launcher, the cancel signal and the progress of
        // this fixture's TestServices.
        return loadPortTable(lister, run.services(), limit);
    }

    std::string lister(const std::string& body) { return standInLister(tools, "lister", body); }

    // Declaration order matters: tmpdir is built from tmp and run from tools, so both must come
    // first, and run and tmpdir are destroyed before the folders.
    TempDir tools;
    TempDir tmp;
    ScopedTmpDir tmpdir{tmp.path()};
    testing_support::TestServices run{tools / "registry.reg"};
    // Kept as references so tests can raise the cancel or assemble their own Services around these
    // two objects.
    platform::CancelSignal& cancel = run.cancel;
    platform::PosixProcessLauncher& launcher = run.launcher;
};

// The lister records its argument count and arguments, its working folder and that folder's
// permission bits into files in tools, then writes ports.txt by a relative name, so the row can
// only be found if it is read from the lister's own working folder.
TEST_F(LoadPortTable, ReadsWhatTheListerWritesInAPrivateFolderOfItsOwn)
{
    const auto table =
        load(lister("echo \"$# $1 $2\" > '" + (tools / "args").string() + "'; pwd > '" + (tools / "folder").string() +
                    "'; stat -c %a . > '" + (tools / "mode").string() + "'; printf '" + kRow + "' > ports.txt"));
    ASSERT_TRUE(table.has_value());
    ASSERT_EQ(table->rowCount(), 1u);
    EXPECT_EQ(table->rowAt(0)->processName(), "zavhub");
    EXPECT_EQ(table->rowAt(0)->localPort(), 3865);
    // Two arguments reach the lister, and the second is the relative name ports.txt.
    EXPECT_EQ(readFile(tools / "args"), "2 /stab ports.txt\n");
    // The private folder is open to its owner alone.
    EXPECT_EQ(readFile(tools / "mode"), "700\n");
    // pwd ends its output with a line feed, which is cut off before the text is used as a path.
    const std::filesystem::path folder = readFile(tools / "folder").substr(0, readFile(tools / "folder").size() - 1);
    EXPECT_EQ(folder.parent_path(), tmp.path());
    EXPECT_FALSE(std::filesystem::exists(folder)) << "the folder is removed after reading";
}

TEST_F(LoadPortTable, TheUsersOwnPortsFileIsNeitherOverwrittenNorRead)
{
    TempDir work;
    writeFile(work / "ports.txt", "mine\t1\tUDP\t3865\n");
    // The user's folder becomes the working folder while the loads run; the lister still runs in a
    // private folder and writes there.
    const ScopedWorkingDirectory inWork(work.path());

    const auto written = load(lister("printf '" + kRow + "' > ports.txt"));
    ASSERT_TRUE(written.has_value());
    ASSERT_EQ(written->rowCount(), 1u);
    EXPECT_EQ(written->rowAt(0)->processName(), "zavhub");

    // A lister that succeeds without writing gives no table, not the user's stale file.
    EXPECT_FALSE(load(lister("exit 0")).has_value());
    // Neither load touched the user's file: it keeps its one line.
    EXPECT_EQ(readFile(work / "ports.txt"), "mine\t1\tUDP\t3865\n");
}

// One way the lister can fail.
struct FailureCase {
    std::string name;
    std::string body; // the stand-in's script; empty: no lister at all
};

// Lets gtest print a failing case by its name instead of its bytes.
void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

// Deriving from the fixture keeps its TearDown check on every failure case.
class LoadPortTableFailure : public LoadPortTable, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(LoadPortTableFailure, GivesNoTable)
{
    const FailureCase& c = GetParam();
    // An empty body stands for a path in tools where no file was ever written.
    const std::string path = c.body.empty() ? (tools / "nosuch").string() : lister(c.body);
    EXPECT_FALSE(load(path).has_value());
}

// Besides a lister that cannot run, the cases reject a nonzero status or a signal even after a
// full file was written, and any ports.txt that is not a plain file.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadPortTableFailure,
    ::testing::Values(FailureCase{"missing lister", ""},
                      FailureCase{"status 1 with a file written", "printf '" + kRow + "' > ports.txt; exit 1"},
                      FailureCase{"killed by a signal", "printf '" + kRow + "' > ports.txt; kill -KILL $$"},
                      FailureCase{"no file written", "exit 0"},
                      FailureCase{"a symbolic link instead of a file", "ln -s /etc/passwd ports.txt"},
                      FailureCase{"a FIFO instead of a file", "mkfifo ports.txt"},
                      FailureCase{"a folder instead of a file", "mkdir ports.txt"}));

// An empty file is still a file the lister wrote: unlike a missing file, it gives a table.
TEST_F(LoadPortTable, AnEmptyFileIsATableWithoutRows)
{
    const auto table = load(lister(": > ports.txt"));
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(table->rowCount(), 0u);
}

// The file is complete before the sleep, yet a lister stopped at the limit gives no table.
TEST_F(LoadPortTable, AHungListerIsStoppedAtTheTimeLimit)
{
    const auto table = load(lister("printf '" + kRow + "' > ports.txt; sleep 600"), 300ms);
    EXPECT_FALSE(table.has_value());
}

TEST_F(LoadPortTable, CancelEndsAHungListerAtOnce)
{
    const std::filesystem::path started = tools / "started";
    std::thread canceller([&] {
        // Polls up to 3000 times 10 ms, about 30 s, then raises the cancel whether or not started
        // appeared.
        for (int i = 0; i < 3000 && !std::filesystem::exists(started); ++i)
            std::this_thread::sleep_for(10ms);
        cancel.raise();
    });
    // Far beyond any test's time-out: only the cancel can end this wait.
    const auto table = load(lister("printf '" + kRow + "' > ports.txt; touch '" + started.string() + "'; sleep 600"),
                            std::chrono::hours(24));
    // Joined before the check so the thread never outlives the references it captured.
    canceller.join();
    EXPECT_FALSE(table.has_value());
}

// The Services mix this fixture's cancel and launcher with the registry, sockets, addresses, log
// and progress of a second TestServices, so recorded events show which progress was used.
TEST_F(LoadPortTable, TakesTheLauncherCancelSignalAndProgressFromTheServices)
{
    testing_support::TestServices others(tools / "registry.reg");
    const platform::Services services{
        cancel, launcher, others.registry, others.sockets, others.hostAddresses, others.systemLog, others.progress};
    // No limit is passed, so kPortListerTimeLimit applies, which is the limit the start event must
    // carry.
    EXPECT_TRUE(loadPortTable(lister("printf '" + kRow + "' > ports.txt"), services).has_value());
    // The wait for the lister, with its time limit, for the front ends to count down.
    EXPECT_EQ(others.progress.events(),
              (std::vector<testing_support::ProgressEvent>{
                  testing_support::waitStarted(platform::WaitKind::Helper, kPortListerTimeLimit),
                  testing_support::waitEnded()}));
    // A signal already raised before the call ends it with no table.
    cancel.raise();
    EXPECT_FALSE(loadPortTable(lister("printf '" + kRow + "' > ports.txt"), services).has_value());
}

TEST_F(LoadPortTable, TheRealListerGivesATable)
{
    // The lister built with the program, named by the build.
    const auto table = load(SONDRIK_PORT_LISTER);
    ASSERT_TRUE(table.has_value());
    for (std::size_t i = 0; i < table->rowCount(); ++i)
        EXPECT_TRUE(table->rowAt(i)->protocol() == "UDP" || table->rowAt(i)->protocol() == "TCP");
}

// With the folder for temporary files pointing nowhere, no private folder can be made and the load
// gives no table.
TEST_F(LoadPortTable, NoTableWhenNoPrivateFolderCanBeMade)
{
    const ScopedTmpDir nowhere("/nonexistent-folder");
    EXPECT_FALSE(load(lister("printf '" + kRow + "' > ports.txt")).has_value());
}

} // namespace

// The one place where a run is put together, for every front end: the Qt dialog, the Win32 dialog
// and `sondrik --run` each hand it the tests the user chose (by key) and take the findings back.
//
// A session makes the tests once, in run order, each bound to a selection of its own, over the
// run's services: the system's, with the registry store and this PC's addresses read once per run
// (RunSnapshot.h) and the waits told to the front end's progress. Each run then goes on a worker
// thread of its own: every test is cleared, the chosen ones run until one stops the run or the
// cancel signal is raised, the report file is written, and the outcome comes back as findings
// (RunFindings.h). The tests and their findings live until the next run or the session's end.
#pragma once

#include "app/runner/RunFindings.h"
#include "app/runner/RunSnapshot.h"
#include "app/runner/TestCatalog.h"
#include "app/runner/TestRun.h"
#include "platform/Services.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace report {
class FixedCheckBox;
class zavTest;
} // namespace report

namespace app {

// The keys of the tests a run is to run; a key of no test is passed over.
using Selection = std::set<std::string, std::less<>>;

// Every key of the program's catalog: a run of all the tests.
Selection allTests();

class RunSession {
public:
    // The tests come from `catalog`, matched by key and put in the order of the program's own
    // catalog (a test's catalog may leave some out, or list them in another order). The waits of
    // every run are told to `progress`; it must outlive the session.
    explicit RunSession(const platform::Services& system, std::span<const TestKind> catalog = testCatalog(),
                        platform::RunProgress& progress = platform::noProgress());
    // Waits for a run still going, then destroys the tests front first.
    ~RunSession();
    RunSession(const RunSession&) = delete;
    RunSession& operator=(const RunSession&) = delete;

    // The tests that exist, in run order (a progress window lists their names).
    std::span<const TestKind> kinds() const { return kinds_; }
    // The services the tests use; their cancel signal ends the run that is going.
    const platform::Services& services() const { return services_; }

    // What the worker thread tells as it goes, on that thread: the place in kinds() of the test
    // that starts, and the run's end (after the report file, whatever happened).
    struct Watch {
        std::function<void(std::size_t index)> testStarted;
        std::function<void()> ended;
    };

    // Starts a run of the chosen tests on a worker thread and returns at once; the report goes to
    // `reportPath`. Throws std::system_error when no thread can be had (nothing has run then).
    void start(const Selection& chosen, std::string reportPath = "zavtest.html", Watch watch = {});
    // Waits up to `limit` for the run that start() began to end; true when it has.
    bool waitForEnd(std::chrono::milliseconds limit);
    // Waits for the run that start() began to end, and gives what it found. The cancel signal is
    // lowered again, ready for the next run.
    RunFindings finish();
    // A run as start() and finish() give it, for a front end that has nothing to do meanwhile: on
    // the caller's own thread, which the watch's calls come on too.
    RunFindings run(const Selection& chosen, std::string reportPath = "zavtest.html", Watch watch = {});

private:
    // Before a run: the previous worker gone, the selection taken, the snapshots forgotten.
    void prepare(const Selection& chosen);
    void work(std::string reportPath, const Watch& watch);

    SnapshotRegistry registry_;
    SnapshotHostAddresses hostAddresses_;
    const platform::Services services_;
    std::vector<TestKind> kinds_;
    // The tests refer to these, so they are declared first and outlive the tests.
    std::vector<std::unique_ptr<report::FixedCheckBox>> selection_;
    std::vector<std::unique_ptr<report::zavTest>> tests_;
    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable endedSignal_;
    bool ended_ = true; // the worker has done its run
    RunFindings findings_;
};

} // namespace app

#include "app/runner/RunSession.h"

#include "app/runner/LinuxNotes.h"
#include "platform/CancelSignal.h"
#include "report/CheckBox.h"
#include "report/zavTest.h"

#include <algorithm>
#include <exception>

namespace app {

using report::FixedCheckBox;
using report::zavTest;

Selection allTests()
{
    Selection all;
    for (const TestKind& kind : testCatalog())
        all.emplace(kind.key);
    return all;
}

RunSession::RunSession(const platform::Services& system, std::span<const TestKind> catalog,
                       platform::RunProgress& progress)
    : registry_(system.registry),
      hostAddresses_(system.hostAddresses), services_{system.cancel,  system.launcher,  registry_, system.sockets,
                                                      hostAddresses_, system.systemLog, progress}
{
    for (const TestKind& place : testCatalog()) {
        const auto kind =
            std::find_if(catalog.begin(), catalog.end(), [&](const TestKind& k) { return k.key == place.key; });
        if (kind == catalog.end())
            continue; // a test that the catalog leaves out leaves its place empty
        kinds_.push_back(*kind);
        selection_.push_back(std::make_unique<FixedCheckBox>(false));
        tests_.push_back(kind->create(*selection_.back(), services_));
    }
}

RunSession::~RunSession()
{
    if (worker_.joinable())
        worker_.join();
    // Front first, each through its virtual destructor.
    while (!tests_.empty())
        tests_.erase(tests_.begin());
}

void RunSession::prepare(const Selection& chosen)
{
    if (worker_.joinable())
        worker_.join();
    // The selection is taken now, on the caller's thread; during the run only the worker touches
    // the tests, afterwards only the caller.
    for (std::size_t index = 0; index < kinds_.size(); ++index)
        selection_[index]->setChecked(chosen.contains(kinds_[index].key));
    // Each run reads the store and the addresses afresh, once.
    registry_.forget();
    hostAddresses_.forget();
    findings_ = RunFindings{};
    ended_ = false;
}

void RunSession::start(const Selection& chosen, std::string reportPath, Watch watch)
{
    prepare(chosen);
    worker_ = std::thread([this, path = std::move(reportPath), watch = std::move(watch)] { work(path, watch); });
}

void RunSession::work(std::string reportPath, const Watch& watch)
{
    try {
        findings_.run = runTests(
            tests_, services_.cancel,
            [this](std::string_view text, std::string_view caption, std::string_view reason) {
                findings_.reportError = ReportError{std::string(text), std::string(caption), std::string(reason)};
            },
            reportPath, watch.testStarted);
    } catch (const std::exception& error) {
        findings_.failure = error.what();
    }
    {
        const std::lock_guard lock(mutex_);
        ended_ = true;
    }
    endedSignal_.notify_all();
    if (watch.ended)
        watch.ended();
}

bool RunSession::waitForEnd(std::chrono::milliseconds limit)
{
    std::unique_lock lock(mutex_);
    return endedSignal_.wait_for(lock, limit, [this] { return ended_; });
}

RunFindings RunSession::finish()
{
    if (worker_.joinable())
        worker_.join();
    const std::vector<TestOutcome> outcomes = testOutcomes(tests_, findings_.run);
    // Only a store kept as a file (Linux) has one: the registry of Windows is where the texts say.
    const std::optional<platform::SettingsFile> settingsFile = registry_.settingsFile();
    findings_.tests.clear();
    for (std::size_t index = 0; index < tests_.size(); ++index) {
        const std::span<const report::ReportEntry> entries = tests_[index]->entries();
        findings_.tests.push_back(
            TestFindings{kinds_[index].key, kinds_[index].name, outcomes[index], entries, &tests_[index]->results(),
                         settingsFile ? linuxNotes(entries, *settingsFile) : std::vector<AdviceNote>{}});
    }
    services_.cancel.reset();
    return findings_;
}

RunFindings RunSession::run(const Selection& chosen, std::string reportPath, Watch watch)
{
    // The caller would only wait for a worker: the run goes on the caller's thread instead, which
    // spares starting one (milliseconds of the terminal program's run under Wine).
    prepare(chosen);
    work(std::move(reportPath), watch);
    return finish();
}

} // namespace app

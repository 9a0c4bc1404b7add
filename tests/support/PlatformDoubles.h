// Stand-ins for the platform services that a test cannot stage for real: a socket library that
// grants another version or fails, a PC with any list of addresses, and a system log that keeps
// the events it is given. TestServices bundles them with a real registry store file of the test's
// choosing.
#pragma once

#include "platform/CancelSignal.h"
#include "platform/HostAddresses.h"
#include "platform/RunProgress.h"
#include "platform/Services.h"
#include "platform/SocketLibrary.h"
#include "platform/SystemLog.h"
#include "platform/posix/FileRegistry.h"
#include "platform/posix/PosixProcessLauncher.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

class ScriptedSocketLibrary final : public platform::SocketLibrary {
public:
    // What every start-up grants; none makes it fail.
    explicit ScriptedSocketLibrary(std::optional<std::uint16_t> granted = platform::socketVersion(2, 2))
        : granted_(granted)
    {}
    void grant(std::optional<std::uint16_t> granted) { granted_ = granted; }

    std::optional<std::uint16_t> startup(std::uint16_t requestedVersion) override
    {
        ++startups_;
        lastRequested_ = requestedVersion;
        if (granted_)
            ++successfulStartups_;
        return granted_;
    }
    void cleanup() override { ++cleanups_; }

    int startups() const { return startups_; }
    // Successful start-ups; a balanced caller makes as many cleanups.
    int successfulStartups() const { return successfulStartups_; }
    int cleanups() const { return cleanups_; }
    std::uint16_t lastRequested() const { return lastRequested_; }

private:
    std::optional<std::uint16_t> granted_;
    int startups_ = 0;
    int successfulStartups_ = 0;
    int cleanups_ = 0;
    std::uint16_t lastRequested_ = 0;
};

class FixedHostAddresses final : public platform::HostAddresses {
public:
    explicit FixedHostAddresses(std::vector<std::uint32_t> addresses = {}) : addresses_(std::move(addresses)) {}
    void set(std::vector<std::uint32_t> addresses) { addresses_ = std::move(addresses); }
    std::vector<std::uint32_t> lookup() const override { return addresses_; }

private:
    std::vector<std::uint32_t> addresses_;
};

// One event as a source wrote it.
struct LoggedEvent {
    std::string source;
    std::uint16_t type = 0;
    std::uint32_t eventId = 0;
    std::vector<std::string> texts;
    bool operator==(const LoggedEvent&) const = default;
};
void PrintTo(const LoggedEvent& event, std::ostream* out);

// A system log that keeps every event in memory. Its sources share that memory, so a source that
// outlives the log (the process's event log does) stays safe to write to.
class RecordingSystemLog final : public platform::SystemLog {
public:
    RecordingSystemLog();

    // Whether openSource gives a source; false stands for a system without a log.
    void setAvailable(bool available) { state_->available = available; }
    // Whether sources take events; false stands for a log that refuses them.
    void setAccepting(bool accepting) { state_->accepting = accepting; }

    std::unique_ptr<platform::EventSource> openSource(std::string_view name) override;
    void registerSource(std::string_view name) override;

    // The names of the sources opened, in order.
    const std::vector<std::string>& sourcesOpened() const { return state_->sourcesOpened; }
    // The names of the sources that registration was asked for, in order.
    const std::vector<std::string>& sourcesRegistered() const { return state_->sourcesRegistered; }
    // The events taken, in order.
    const std::vector<LoggedEvent>& events() const { return state_->events; }

private:
    struct State {
        bool available = true;
        bool accepting = true;
        std::vector<std::string> sourcesOpened;
        std::vector<std::string> sourcesRegistered;
        std::vector<LoggedEvent> events;
    };
    std::shared_ptr<State> state_;
};

// What a run's progress was told, in order: each wait's start (kind and limit) and its end.
struct ProgressEvent {
    enum class What {
        Started,
        Ended
    } what;
    platform::WaitKind kind = platform::WaitKind::Reply; // for Started
    std::chrono::milliseconds limit{0};                  // for Started
    bool operator==(const ProgressEvent&) const = default;
};
void PrintTo(const ProgressEvent& event, std::ostream* out);
ProgressEvent waitStarted(platform::WaitKind kind, std::chrono::milliseconds limit);
ProgressEvent waitEnded();

// A run's progress that keeps what it is told; safe to tell from any thread.
class RecordingProgress final : public platform::RunProgress {
public:
    void waitStarted(platform::WaitKind kind, std::chrono::milliseconds limit) override;
    void waitEnded() override;
    std::vector<ProgressEvent> events() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<ProgressEvent> events_;
};

// An address in network byte order from its dotted text, for address lists in tests.
std::uint32_t ipv4(std::string_view dotted);

// A Services bundle for tests: the real registry store at `storeFile`, the real launcher, the
// doubles above (the system log and the progress record).
class TestServices {
public:
    explicit TestServices(const std::filesystem::path& storeFile, std::vector<std::uint32_t> addresses = {});
    TestServices(const TestServices&) = delete;
    TestServices& operator=(const TestServices&) = delete;

    const platform::Services& services() const { return services_; }

    platform::CancelSignal cancel;
    platform::PosixProcessLauncher launcher;
    platform::FileRegistry registry;
    ScriptedSocketLibrary sockets;
    FixedHostAddresses hostAddresses;
    RecordingSystemLog systemLog;
    RecordingProgress progress;

private:
    platform::Services services_;
};

} // namespace testing_support

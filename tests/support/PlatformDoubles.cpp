#include "PlatformDoubles.h"

#include <arpa/inet.h>
#include <functional>
#include <stdexcept>
#include <string>

namespace testing_support {

void PrintTo(const LoggedEvent& event, std::ostream* out)
{
    *out << "source \"" << event.source << "\", type " << event.type << ", ID " << event.eventId << ", texts";
    for (const std::string& text : event.texts)
        *out << " \"" << text << '"';
}

void PrintTo(const ProgressEvent& event, std::ostream* out)
{
    if (event.what == ProgressEvent::What::Ended) {
        *out << "wait ended";
        return;
    }
    constexpr const char* kinds[] = {"Reply", "Retry", "Helper"};
    *out << "wait started: " << kinds[static_cast<int>(event.kind)] << ", " << event.limit.count() << " ms";
}

ProgressEvent waitStarted(platform::WaitKind kind, std::chrono::milliseconds limit)
{
    return {ProgressEvent::What::Started, kind, limit};
}

ProgressEvent waitEnded()
{
    return {ProgressEvent::What::Ended, platform::WaitKind::Reply, std::chrono::milliseconds(0)};
}

void RecordingProgress::waitStarted(platform::WaitKind kind, std::chrono::milliseconds limit)
{
    const std::lock_guard lock(mutex_);
    events_.push_back(testing_support::waitStarted(kind, limit));
}

void RecordingProgress::waitEnded()
{
    const std::lock_guard lock(mutex_);
    events_.push_back(testing_support::waitEnded());
}

std::vector<ProgressEvent> RecordingProgress::events() const
{
    const std::lock_guard lock(mutex_);
    return events_;
}

void RecordingProgress::clear()
{
    const std::lock_guard lock(mutex_);
    events_.clear();
}

namespace {

class RecordingSource final : public platform::EventSource {
public:
    RecordingSource(std::string name, std::function<bool(LoggedEvent)> record)
        : name_(std::move(name)), record_(std::move(record))
    {}
    bool report(std::uint16_t type, std::uint32_t eventId, std::span<const std::string_view> texts) override
    {
        return record_(LoggedEvent{name_, type, eventId, std::vector<std::string>(texts.begin(), texts.end())});
    }

private:
    std::string name_;
    std::function<bool(LoggedEvent)> record_;
};

} // namespace

RecordingSystemLog::RecordingSystemLog() : state_(std::make_shared<State>())
{}

std::unique_ptr<platform::EventSource> RecordingSystemLog::openSource(std::string_view name)
{
    state_->sourcesOpened.emplace_back(name);
    if (!state_->available)
        return nullptr;
    return std::make_unique<RecordingSource>(std::string(name), [state = state_](LoggedEvent event) {
        if (!state->accepting)
            return false;
        state->events.push_back(std::move(event));
        return true;
    });
}

void RecordingSystemLog::registerSource(std::string_view name)
{
    state_->sourcesRegistered.emplace_back(name);
}

std::uint32_t ipv4(std::string_view dotted)
{
    in_addr address{};
    if (::inet_pton(AF_INET, std::string(dotted).c_str(), &address) != 1)
        throw std::invalid_argument("not an IPv4 address: " + std::string(dotted));
    return address.s_addr;
}

TestServices::TestServices(const std::filesystem::path& storeFile, std::vector<std::uint32_t> addresses)
    : registry(storeFile.string()),
      hostAddresses(std::move(addresses)), services_{cancel,        launcher,  registry, sockets,
                                                     hostAddresses, systemLog, progress}
{}

} // namespace testing_support

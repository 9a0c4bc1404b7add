#include "zav/EventLog.h"

#include "platform/Registry.h"
#include "platform/Services.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace zav {
namespace {

// The full path of this program's executable file.
std::optional<std::string> ownProgramPath()
{
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return std::nullopt;
    return path.string();
}

// Records which file describes the source's events and which types it writes, where the event
// viewer of Windows looks for them. Stops at the first refusal, silently: without the right to
// write the store the program still runs and still reports.
void registerEventSource(std::string_view sourceName, platform::Registry& registry)
{
    const platform::OpenedKey created = registry.createKey(std::string(eventSourceKeyPrefix) + std::string(sourceName));
    if (!created.key)
        return;
    const std::optional<std::string> program = ownProgramPath();
    if (!program)
        return; // a registration naming no file would be worse than none
    // The path with its terminating zero byte counted, as Windows stores strings.
    std::vector<std::uint8_t> messageFile(program->begin(), program->end());
    messageFile.push_back(0);
    if (created.key->setValue("EventMessageFile", platform::kRegExpandSz, messageFile) != platform::kErrorSuccess)
        return;
    const std::array<std::uint8_t, 4> types{eventTypesSupported & 0xff, (eventTypesSupported >> 8) & 0xff,
                                            (eventTypesSupported >> 16) & 0xff, eventTypesSupported >> 24};
    created.key->setValue("TypesSupported", platform::kRegDword, types);
}

} // namespace

EventLog* theEventLog = nullptr;

EventLog::EventLog(std::string_view sourceName, bool registerSource, platform::SystemLog& systemLog,
                   platform::Registry& registry)
    : eventSource(systemLog.openSource(sourceName))
{
    if (registerSource)
        registerEventSource(sourceName, registry);
}

bool EventLog::reportEvent(std::uint16_t type, std::uint32_t eventId, std::span<const std::string_view> texts)
{
    if (!eventSource)
        return false;
    return eventSource->report(type, eventId, texts);
}

bool EventLog::reportError(std::string_view text)
{
    return reportEvent(platform::kEventError, zavEventId, std::span(&text, 1));
}

bool EventLog::reportInformation(std::string_view text)
{
    return reportEvent(platform::kEventInformation, zavEventId, std::span(&text, 1));
}

void createEventLog(std::string_view sourceName, bool registerSource, platform::SystemLog& systemLog,
                    platform::Registry& registry)
{
    if (theEventLog == nullptr)
        // Never deleted: reports may come until the process ends.
        theEventLog = new EventLog(sourceName, registerSource, systemLog, registry);
}

void createEventLog(std::string_view sourceName, bool registerSource, const platform::Services& services)
{
    createEventLog(sourceName, registerSource, services.systemLog, services.registry);
}

} // namespace zav

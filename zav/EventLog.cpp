#include "zav/EventLog.h"

#include "platform/Services.h"

namespace zav {

EventLog* theEventLog = nullptr;

EventLog::EventLog(std::string_view sourceName, bool registerSource, platform::SystemLog& systemLog)
    : eventSource(systemLog.openSource(sourceName))
{
    if (registerSource)
        systemLog.registerSource(sourceName);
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

void logError(std::string_view text)
{
    if (theEventLog != nullptr)
        theEventLog->reportError(text);
}

void logInformation(std::string_view text)
{
    if (theEventLog != nullptr)
        theEventLog->reportInformation(text);
}

void createEventLog(std::string_view sourceName, bool registerSource, platform::SystemLog& systemLog)
{
    if (theEventLog == nullptr)
        // Never deleted: reports may come until the process ends.
        theEventLog = new EventLog(sourceName, registerSource, systemLog);
}

void createEventLog(std::string_view sourceName, bool registerSource, const platform::Services& services)
{
    createEventLog(sourceName, registerSource, services.systemLog);
}

} // namespace zav

// The messaging library's event log: its failures, and the port its transport listens on, go to
// the system log as events of ID 1000 with one text, under the program's source name. One EventLog
// per process, theEventLog, made by createEventLog; until then nothing is reported.
#pragma once

#include "platform/SystemLog.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace platform {
struct Services;
} // namespace platform

namespace zav {

// The one event ID of the library's events. It has no message text of its own: an event says what
// its one text says.
inline constexpr std::uint32_t zavEventId = 1000;

class EventLog final {
public:
    // Opens the event source `sourceName` (none when the system has no log). When `registerSource`
    // is set the system log then records the source, where it needs that (platform/SystemLog.h):
    // the Windows event log does, the journal and syslog do not.
    EventLog(std::string_view sourceName, bool registerSource, platform::SystemLog& systemLog);
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    // One event with the texts. False when there is no event source or the system log refused it.
    bool reportEvent(std::uint16_t type, std::uint32_t eventId, std::span<const std::string_view> texts);
    // One error event, ID 1000, with the one text.
    bool reportError(std::string_view text);
    // One information event, ID 1000, with the one text.
    bool reportInformation(std::string_view text);

private:
    std::unique_ptr<platform::EventSource> eventSource;
};

// The process's event log; none until createEventLog. It lives until the process ends. No event
// log means no report, never a failure: report through logError and logInformation, which check.
extern EventLog* theEventLog;

// One error event with the text to theEventLog; nothing while there is none. The events are fixed
// texts with values appended, never a format built from what we were given.
void logError(std::string_view text);
// One information event with the text to theEventLog; nothing while there is none.
void logInformation(std::string_view text);

// Makes theEventLog if it does not exist yet; once it does, does nothing and ignores its arguments.
void createEventLog(std::string_view sourceName, bool registerSource, platform::SystemLog& systemLog);
// The same with the system log of the program's services.
void createEventLog(std::string_view sourceName, bool registerSource, const platform::Services& services);

} // namespace zav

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
class Registry;
struct Services;
} // namespace platform

namespace zav {

// The one event ID of the library's events. It has no message text of its own: an event says what
// its one text says.
inline constexpr std::uint32_t zavEventId = 1000;
// Where a source's registration lives, under HKEY_LOCAL_MACHINE, the source name appended.
inline constexpr std::string_view eventSourceKeyPrefix = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\";
// The types of events a registered source writes: error, warning, information and audit failure.
inline constexpr std::uint32_t eventTypesSupported = 23;

class EventLog final {
public:
    // Opens the event source `sourceName` (none when the system has no log). When `registerSource`
    // is set it then records the source in the registry: EventMessageFile (REG_EXPAND_SZ, this
    // program's full path) and, only once that is stored, TypesSupported (REG_DWORD 23). A
    // registration the registry refuses is dropped silently: events go out all the same.
    EventLog(std::string_view sourceName, bool registerSource, platform::SystemLog& systemLog,
             platform::Registry& registry);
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

// The process's event log; none until createEventLog. It lives until the process ends. Callers
// check it for none before each report: no event log means no report, never a failure.
extern EventLog* theEventLog;

// Makes theEventLog if it does not exist yet; once it does, does nothing and ignores its arguments.
void createEventLog(std::string_view sourceName, bool registerSource, platform::SystemLog& systemLog,
                    platform::Registry& registry);
// The same with the system log and the registry of the program's services.
void createEventLog(std::string_view sourceName, bool registerSource, const platform::Services& services);

} // namespace zav

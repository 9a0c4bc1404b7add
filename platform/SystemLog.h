// The system's event log, as RegisterEventSourceA and ReportEventA give it on Windows: events of a
// type, with an event ID and texts, written under a source name that identifies the program.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace platform {

// Event types, with the values Windows gives them (EVENTLOG_ERROR_TYPE and the rest).
inline constexpr std::uint16_t kEventError = 0x0001;
inline constexpr std::uint16_t kEventWarning = 0x0002;
inline constexpr std::uint16_t kEventInformation = 0x0004;
inline constexpr std::uint16_t kEventAuditSuccess = 0x0008;
inline constexpr std::uint16_t kEventAuditFailure = 0x0010;

// A source that writes events under its name. Destroying it deregisters it.
class EventSource {
public:
    virtual ~EventSource() = default;
    // ReportEventA: writes one event, category 0, no user identity, no raw data. Each text is
    // taken up to its first zero byte, as a C string. True when the system log took the event.
    virtual bool report(std::uint16_t type, std::uint32_t eventId, std::span<const std::string_view> texts) = 0;
};

class SystemLog {
public:
    virtual ~SystemLog() = default;
    // RegisterEventSourceA on this computer: a source for writing events under `name`, or none
    // when there is no system log to write to.
    virtual std::unique_ptr<EventSource> openSource(std::string_view name) = 0;
    // Records `name` as an event source where the system's log wants its sources recorded. The
    // Windows event log does, in the registry, under the key
    //   SYSTEM\CurrentControlSet\Services\EventLog\Application\<name>
    // EventMessageFile (REG_EXPAND_SZ, this program's full path with its zero byte) and, only once
    // that is stored, TypesSupported (REG_DWORD 23: error, warning, information and audit failure);
    // a refusal is dropped silently and events go out all the same. A log that takes the program's
    // name with each event needs nothing recorded, and does nothing here.
    virtual void registerSource(std::string_view name) = 0;
};

} // namespace platform

// The Windows Application event log: RegisterEventSourceA and ReportEventA under the program's
// source name, and the source's registration under
//   HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\EventLog\Application\<name>
// (EventMessageFile, this program's full path, then TypesSupported 23), which Windows lets an
// administrator write; anyone else's attempt is dropped silently. The program carries a message
// table (platform/win32/EventMessages.mc, linked into sondrik.exe) whose event 1000 is its one
// insertion string, so that Event Viewer shows our text as it is.
#pragma once

#include "platform/SystemLog.h"

#include <string>

namespace platform {

class Win32SystemLog final : public SystemLog {
public:
    // The key under which the event log finds a source's registration.
    static std::string registrationKey(std::string_view name);

    std::unique_ptr<EventSource> openSource(std::string_view name) override;
    void registerSource(std::string_view name) override;
};

} // namespace platform

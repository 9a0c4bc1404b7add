// The system log here: the journal where its socket /run/systemd/journal/socket exists, else
// syslog(3) where /dev/log exists, else none (the program then writes no events). The choice is
// made when a source is opened, once per process in practice.
//
// Journal entries carry SYSLOG_IDENTIFIER=<source name>, PRIORITY (3 for errors and audit
// failures, 4 for warnings, 6 for information and audit successes), MESSAGE=<the texts, one per
// line> and ZAV_EVENT_ID=<the event ID in decimal>, so `journalctl -t sondrik` lists them and
// `journalctl ZAV_EVENT_ID=1000` finds them by ID. Syslog lines read
// "<source name>[<pid>]: event <ID>: <the texts>", facility user, at the same priorities.
#pragma once

#include "platform/SystemLog.h"

namespace platform {

class PosixSystemLog final : public SystemLog {
public:
    static constexpr const char* journalSocket = "/run/systemd/journal/socket"; // the journal's native protocol
    static constexpr const char* syslogSocket = "/dev/log";                     // where syslog(3) sends

    std::unique_ptr<EventSource> openSource(std::string_view name) override;
    // The journal and syslog take the source name with each event: there is nothing to record,
    // and the registry store, which we only read, stays as it is.
    void registerSource(std::string_view) override {}
};

} // namespace platform

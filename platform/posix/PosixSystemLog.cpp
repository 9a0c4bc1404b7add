#include "platform/posix/PosixSystemLog.h"

#if SONDRIK_HAVE_JOURNAL
// The entries name the program, not the file and line of this code.
#define SD_JOURNAL_SUPPRESS_LOCATION
#include <systemd/sd-journal.h>
#endif

#include <array>
#include <string>
#include <sys/stat.h>
#include <sys/uio.h>
#include <syslog.h>

namespace platform {
namespace {

bool isSocket(const char* path)
{
    struct stat status {};
    return ::stat(path, &status) == 0 && S_ISSOCK(status.st_mode);
}

// The syslog(3) priority of an event type, without the facility.
int syslogPriority(std::uint16_t type)
{
    switch (type) {
    case kEventError:
    case kEventAuditFailure:
        return LOG_ERR;
    case kEventWarning:
        return LOG_WARNING;
    default:
        return LOG_INFO;
    }
}

// The texts as one message, one per line, each up to its first zero byte.
std::string joinTexts(std::span<const std::string_view> texts)
{
    std::string message;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0)
            message += '\n';
        message += texts[i].substr(0, texts[i].find('\0'));
    }
    return message;
}

#if SONDRIK_HAVE_JOURNAL
class JournalSource final : public EventSource {
public:
    explicit JournalSource(std::string_view name) : identifier_("SYSLOG_IDENTIFIER=" + std::string(name)) {}

    // Each field goes as its exact bytes: no text of ours or the caller's is a format string.
    bool report(std::uint16_t type, std::uint32_t eventId, std::span<const std::string_view> texts) override
    {
        const std::string message = "MESSAGE=" + joinTexts(texts);
        const std::string priority = "PRIORITY=" + std::to_string(syslogPriority(type));
        const std::string id = "ZAV_EVENT_ID=" + std::to_string(eventId);
        std::array<iovec, 4> fields{field(message), field(priority), field(identifier_), field(id)};
        return ::sd_journal_sendv(fields.data(), static_cast<int>(fields.size())) == 0;
    }

private:
    static iovec field(const std::string& text)
    {
        return iovec{const_cast<char*>(text.data()), text.size()};
    }

    std::string identifier_;
};
#endif

// syslog(3) keeps one identity per process; each report sets ours again, so that a source opened
// later under another name cannot take it over.
class SyslogSource final : public EventSource {
public:
    explicit SyslogSource(std::string_view name) : identifier_(name) {}
    ~SyslogSource() override { ::closelog(); }
    SyslogSource(const SyslogSource&) = delete;
    SyslogSource& operator=(const SyslogSource&) = delete;

    // syslog(3) gives no result: a message it cannot deliver is dropped. Never LOG_CONS: the
    // program has no business writing to the system console.
    bool report(std::uint16_t type, std::uint32_t eventId, std::span<const std::string_view> texts) override
    {
        const std::string message = joinTexts(texts);
        ::openlog(identifier_.c_str(), LOG_PID, LOG_USER);
        ::syslog(syslogPriority(type), "event %u: %s", static_cast<unsigned>(eventId), message.c_str());
        return true;
    }

private:
    std::string identifier_; // syslog(3) keeps a pointer to it
};

} // namespace

std::unique_ptr<EventSource> PosixSystemLog::openSource(std::string_view name)
{
#if SONDRIK_HAVE_JOURNAL
    if (isSocket(journalSocket))
        return std::make_unique<JournalSource>(name);
#endif
    if (isSocket(syslogSocket))
        return std::make_unique<SyslogSource>(name);
    return nullptr;
}

} // namespace platform

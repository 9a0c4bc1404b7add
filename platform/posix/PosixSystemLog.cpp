#include "platform/posix/PosixSystemLog.h"

#include "platform/posix/Descriptor.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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

// The journal's native protocol, spoken directly (its library would load seven more shared
// objects into every start of the program): one datagram per entry, each field "NAME=value\n",
// or, for a value that holds a line feed, "NAME\n", the value's size as 64-bit little-endian,
// the value and "\n". Each field goes as its exact bytes: no text is a format string. The
// entries name the program, not the file and line of this code.
class JournalSource final : public EventSource {
public:
    explicit JournalSource(std::string_view name)
        : identifier_(name), socket_(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0))
    {}

    bool report(std::uint16_t type, std::uint32_t eventId, std::span<const std::string_view> texts) override
    {
        if (!socket_)
            return false;
        std::string entry;
        appendField(entry, "MESSAGE", joinTexts(texts));
        appendField(entry, "PRIORITY", std::to_string(syslogPriority(type)));
        appendField(entry, "SYSLOG_IDENTIFIER", identifier_);
        appendField(entry, "ZAV_EVENT_ID", std::to_string(eventId));
        sockaddr_un journal{};
        journal.sun_family = AF_UNIX;
        static_assert(sizeof journal.sun_path > std::char_traits<char>::length(PosixSystemLog::journalSocket));
        std::strcpy(journal.sun_path, PosixSystemLog::journalSocket);
        ssize_t sent = 0;
        do // a signal that interrupts the send must not lose the entry
            sent = ::sendto(socket_.get(), entry.data(), entry.size(), MSG_NOSIGNAL,
                            reinterpret_cast<const sockaddr*>(&journal), sizeof journal);
        while (sent < 0 && errno == EINTR);
        return sent == static_cast<ssize_t>(entry.size());
    }

private:
    static void appendField(std::string& entry, std::string_view name, std::string_view value)
    {
        entry += name;
        if (value.find('\n') == std::string_view::npos) {
            entry += '=';
        } else {
            entry += '\n';
            for (int byte = 0; byte < 8; ++byte)
                entry += static_cast<char>((static_cast<std::uint64_t>(value.size()) >> (8 * byte)) & 0xff);
        }
        entry += value;
        entry += '\n';
    }

    std::string identifier_;
    Descriptor socket_;
};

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
    if (isSocket(journalSocket))
        return std::make_unique<JournalSource>(name);
    if (isSocket(syslogSocket))
        return std::make_unique<SyslogSource>(name);
    return nullptr;
}

} // namespace platform

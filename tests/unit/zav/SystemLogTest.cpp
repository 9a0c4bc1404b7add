// Events through the real system log: the journal's native protocol and syslog's datagrams, as a
// listener of ours receives them at /run/systemd/journal/socket and /dev/log. Each test takes
// private mounts and puts empty tmpfs over /run and /dev (the device nodes a process needs bound
// back in), so the machine's own /run and /dev are never touched and no real log is written.
#include "zav/EventLog.h"
#include "zav/NetworkSettings.h"

#include "platform/posix/FileRegistry.h"
#include "platform/posix/PosixSystemLog.h"

#include "ChildProcess.h"
#include "PrivateNetwork.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

using testing_support::expectPassesInChild;
using testing_support::TempDir;

std::string failure(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

// An empty tmpfs over `path`, in this process's private mounts.
std::string mountTmpfs(const char* path)
{
    if (::mount("tmpfs", path, "tmpfs", MS_NOSUID | MS_NOEXEC, "mode=0755") != 0)
        return failure(std::string("mount tmpfs on ") + path);
    return {};
}

// A fresh /dev holding only the common device nodes, bound from the /dev that was there before.
std::string stageDev()
{
    const int oldDev = ::open("/dev", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (oldDev < 0)
        return failure("open /dev");
    std::string why = mountTmpfs("/dev");
    for (const char* node : {"null", "zero", "random", "urandom"}) {
        if (!why.empty())
            break;
        const std::string source = "/proc/self/fd/" + std::to_string(oldDev) + "/" + node;
        const std::string target = std::string("/dev/") + node;
        struct stat status {};
        if (::stat(source.c_str(), &status) != 0)
            continue;
        const int placeholder = ::open(target.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0666);
        if (placeholder < 0) {
            why = failure("create " + target);
            break;
        }
        ::close(placeholder);
        if (::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0)
            why = failure("bind " + target);
    }
    ::close(oldDev);
    return why;
}

// A datagram socket of ours where a system log listens.
class Listener {
public:
    explicit Listener(const std::string& path)
    {
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            error_ = failure("bind " + path);
    }
    ~Listener()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    const std::string& error() const { return error_; }

    // The next datagram; none when nothing came within a few seconds (a send to a local datagram
    // socket is queued before the sender's call returns, so this never waits in a passing run).
    std::optional<std::string> next(int waitMs = 5000)
    {
        pollfd ready{fd_, POLLIN, 0};
        if (::poll(&ready, 1, waitMs) != 1)
            return std::nullopt;
        std::string datagram(65536, '\0');
        const ssize_t size = ::recv(fd_, datagram.data(), datagram.size(), MSG_DONTWAIT);
        if (size < 0)
            return std::nullopt;
        datagram.resize(static_cast<std::size_t>(size));
        return datagram;
    }
    bool idle() { return !next(0).has_value(); }

private:
    int fd_ = -1;
    std::string error_;
};

// The fields of one entry in the journal's native protocol: "NAME=value\n", or, for a value that
// holds a line feed, "NAME\n", its size as 64-bit little-endian, the value and "\n". Written here
// from the protocol, not from the library that sends it. Repeated and malformed fields fail.
std::optional<std::map<std::string, std::string>> parseJournalEntry(std::string_view datagram)
{
    std::map<std::string, std::string> fields;
    while (!datagram.empty()) {
        const std::size_t lineEnd = datagram.find('\n');
        if (lineEnd == std::string_view::npos)
            return std::nullopt;
        const std::string_view line = datagram.substr(0, lineEnd);
        datagram.remove_prefix(lineEnd + 1);
        std::string name;
        std::string value;
        if (const std::size_t equals = line.find('='); equals != std::string_view::npos) {
            name = line.substr(0, equals);
            value = line.substr(equals + 1);
        } else {
            name = line;
            if (datagram.size() < 8)
                return std::nullopt;
            std::uint64_t size = 0;
            for (int i = 7; i >= 0; --i)
                size = (size << 8) | static_cast<unsigned char>(datagram[static_cast<std::size_t>(i)]);
            datagram.remove_prefix(8);
            if (datagram.size() < size + 1 || datagram[size] != '\n')
                return std::nullopt;
            value = datagram.substr(0, size);
            datagram.remove_prefix(size + 1);
        }
        if (!fields.emplace(name, value).second)
            return std::nullopt;
    }
    return fields;
}

// A syslog datagram: "<priority>" then a time stamp, "identifier[pid]: " and the message.
struct SyslogLine {
    int priority = -1;
    std::string identifier;
    pid_t pid = 0;
    std::string message;
};

std::optional<SyslogLine> parseSyslogLine(std::string_view datagram, std::string_view identifier)
{
    SyslogLine line;
    const std::size_t close = datagram.find('>');
    if (datagram.empty() || datagram[0] != '<' || close == std::string_view::npos)
        return std::nullopt;
    line.priority = std::stoi(std::string(datagram.substr(1, close - 1)));
    const std::string tag = " " + std::string(identifier) + "[";
    const std::size_t at = datagram.find(tag, close);
    if (at == std::string_view::npos)
        return std::nullopt;
    line.identifier = identifier;
    const std::size_t pidEnd = datagram.find("]: ", at);
    if (pidEnd == std::string_view::npos)
        return std::nullopt;
    line.pid = std::stoi(std::string(datagram.substr(at + tag.size(), pidEnd - at - tag.size())));
    line.message = datagram.substr(pidEnd + 3);
    return line;
}

class SystemLogPath : public ::testing::Test {
protected:
    void SetUp() override
    {
        SONDRIK_REQUIRE_PRIVATE_NETWORK();
        if (const std::string why = testing_support::enterPrivateMounts(); !why.empty())
            GTEST_SKIP() << "no private mounts: " << why;
        // Never fall back to the machine's /run or /dev: without our own, skip.
        if (const std::string why = mountTmpfs("/run"); !why.empty())
            GTEST_SKIP() << why;
        std::filesystem::create_directories("/run/systemd/journal");
        if (const std::string why = stageDev(); !why.empty())
            GTEST_SKIP() << why;
    }

    std::unique_ptr<Listener> listen(const char* path)
    {
        auto listener = std::make_unique<Listener>(path);
        EXPECT_EQ(listener->error(), "");
        return listener;
    }
    std::unique_ptr<Listener> listenAsJournal() { return listen(platform::PosixSystemLog::journalSocket); }
    std::unique_ptr<Listener> listenAsSyslog() { return listen(platform::PosixSystemLog::syslogSocket); }

    platform::PosixSystemLog systemLog;
};

struct EventCase {
    const char* name;
    std::uint16_t type;
    int priority; // syslog(3)'s, as the journal keeps it too
    std::string text;
};

void PrintTo(const EventCase& c, std::ostream* out)
{
    *out << c.name;
}

class SystemLogEvents : public SystemLogPath, public ::testing::WithParamInterface<EventCase> {
protected:
    void report()
    {
        const std::unique_ptr<platform::EventSource> source = systemLog.openSource("sondrik");
        ASSERT_NE(source, nullptr);
        const std::string_view text = GetParam().text;
        EXPECT_TRUE(source->report(GetParam().type, 1000, std::span(&text, 1)));
    }
};

TEST_P(SystemLogEvents, TheJournalGetsIdentifierPriorityEventIdAndText)
{
    const auto journal = listenAsJournal();
    report();
    const auto datagram = journal->next();
    ASSERT_TRUE(datagram.has_value()) << "nothing reached the journal";
    const auto fields = parseJournalEntry(*datagram);
    ASSERT_TRUE(fields.has_value()) << "not the journal protocol: " << *datagram;
    EXPECT_EQ(*fields, (std::map<std::string, std::string>{{"MESSAGE", GetParam().text},
                                                           {"PRIORITY", std::to_string(GetParam().priority)},
                                                           {"SYSLOG_IDENTIFIER", "sondrik"},
                                                           {"ZAV_EVENT_ID", "1000"}}));
    EXPECT_TRUE(journal->idle()) << "one event, one entry";
}

TEST_P(SystemLogEvents, WithoutAJournalSyslogGetsIdentifierPriorityEventIdAndText)
{
    const auto syslog = listenAsSyslog();
    report();
    const auto datagram = syslog->next();
    ASSERT_TRUE(datagram.has_value()) << "nothing reached /dev/log";
    const auto line = parseSyslogLine(*datagram, "sondrik");
    ASSERT_TRUE(line.has_value()) << "not a syslog line from sondrik: " << *datagram;
    EXPECT_EQ(line->priority, 8 + GetParam().priority) << "facility user";
    EXPECT_EQ(line->pid, ::getpid());
    EXPECT_EQ(line->message, "event 1000: " + GetParam().text);
    EXPECT_TRUE(syslog->idle()) << "one event, one line";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SystemLogEvents,
    ::testing::Values(EventCase{"Error", platform::kEventError, 3, "Unable to create socket"},
                      EventCase{"Information", platform::kEventInformation, 6, "Listening to port 50002 on 0.0.0.0"},
                      EventCase{"Warning", platform::kEventWarning, 4, "a warning"},
                      // Texts carry outside values (a key path, an address): never read as a format.
                      EventCase{"FormatDirectivesStayText", platform::kEventError, 3,
                                "Failed to open registry key: SOFTWARE\\%s%n%x%%, Error code"},
                      // The journal takes such a value in its binary form.
                      EventCase{"LineFeedInTheText", platform::kEventInformation, 6, "first line\nsecond line"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(SystemLogPath, WithBothTheJournalIsChosen)
{
    const auto journal = listenAsJournal();
    const auto syslog = listenAsSyslog();
    const std::unique_ptr<platform::EventSource> source = systemLog.openSource("sondrik");
    ASSERT_NE(source, nullptr);
    const std::string_view text = "Unable to create socket";
    EXPECT_TRUE(source->report(platform::kEventError, 1000, std::span(&text, 1)));
    EXPECT_TRUE(journal->next().has_value());
    EXPECT_TRUE(syslog->idle());
}

TEST_F(SystemLogPath, WithNeitherThereIsNoEventSource)
{
    EXPECT_EQ(systemLog.openSource("sondrik"), nullptr);
}

// The program's own road: the event log made as at start-up, then a failure of the settings and an
// information event, as the user's journal receives them.
TEST_F(SystemLogPath, TheProcessEventLogWritesToTheJournal)
{
    const auto journal = listenAsJournal();
    TempDir dir;
    platform::FileRegistry registry((dir / "registry.reg").string());
    expectPassesInChild([&] {
        zav::createEventLog("sondrik", true, systemLog);
        zav::NetworkSettings settings;
        zav::readNetworkSettings(settings, registry); // the store holds no SOFTWARE\Zav
        EXPECT_TRUE(zav::theEventLog->reportInformation("Listening to port 50000 on 0.0.0.0"));
    });

    const std::string expectedMessages[] = {
        "Failed to open registry key: SOFTWARE\\Zav, Error code with KEY_WOW64_32KEY flag = 0x00000002, Error code "
        "without KEY_WOW64_32KEY flag = 0x00000002",
        "Listening to port 50000 on 0.0.0.0"};
    const std::string expectedPriorities[] = {"3", "6"};
    for (int i = 0; i < 2; ++i) {
        const auto datagram = journal->next();
        ASSERT_TRUE(datagram.has_value()) << "event " << i << " did not reach the journal";
        const auto fields = parseJournalEntry(*datagram);
        ASSERT_TRUE(fields.has_value()) << *datagram;
        EXPECT_EQ(*fields, (std::map<std::string, std::string>{{"MESSAGE", expectedMessages[i]},
                                                               {"PRIORITY", expectedPriorities[i]},
                                                               {"SYSLOG_IDENTIFIER", "sondrik"},
                                                               {"ZAV_EVENT_ID", "1000"}}));
    }
    EXPECT_TRUE(journal->idle());
}

} // namespace

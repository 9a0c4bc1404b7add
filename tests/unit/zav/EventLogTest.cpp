// The event log: what each report writes, its registration in a real registry store, and the one
// event log of the process, which nothing reaches before it exists and which a second creation
// leaves alone. The system log itself records (tests/unit/zav/SystemLogTest.cpp takes the real one).
#include "zav/EventLog.h"
#include "zav/NetworkSettings.h"

#include "platform/posix/FileRegistry.h"
#include "tests/unit/platform/RegistryStoreFiles.h"

#include "ChildProcess.h"
#include "OtherUser.h"
#include "PlatformDoubles.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

using registry_test::readValue;
using registry_test::ReadValue;
using testing_support::LoggedEvent;
using testing_support::expectPassesInChild;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::TestServices;
using testing_support::writeFile;

constexpr std::string_view kSourceKey = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\sondrik";

// What the registration must hold: this program's file with its zero byte, and the types 23.
ReadValue messageFile()
{
    return {platform::kRegExpandSz, std::filesystem::read_symlink("/proc/self/exe").string() + '\0'};
}
const ReadValue kTypesSupported{platform::kRegDword, std::string("\x17\0\0\0", 4)};

class EventLogTest : public ::testing::Test {
protected:
    std::optional<ReadValue> registered(std::string_view name)
    {
        return readValue(services.registry, kSourceKey, name);
    }

    TempDir dir;
    std::filesystem::path store = dir / "registry.reg";
    TestServices services{store};
    testing_support::RecordingSystemLog& systemLog = services.systemLog;
};

TEST_F(EventLogTest, ErrorAndInformationAreEventsOfTheirTypeWithId1000AndTheOneText)
{
    zav::EventLog log("sondrik", false, systemLog, services.registry);
    EXPECT_TRUE(log.reportError("Unable to create socket"));
    EXPECT_TRUE(log.reportInformation("Listening to port 50002 on 0.0.0.0"));
    EXPECT_EQ(systemLog.sourcesOpened(), std::vector<std::string>{"sondrik"});
    EXPECT_EQ(systemLog.events(),
              (std::vector<LoggedEvent>{{"sondrik", 1, 1000, {"Unable to create socket"}},
                                        {"sondrik", 4, 1000, {"Listening to port 50002 on 0.0.0.0"}}}));
}

TEST_F(EventLogTest, ReportEventPassesTypeIdAndEveryText)
{
    zav::EventLog log("sondrik", false, systemLog, services.registry);
    const std::array<std::string_view, 2> texts = {"first", "second"};
    EXPECT_TRUE(log.reportEvent(platform::kEventWarning, 7, texts));
    EXPECT_EQ(systemLog.events(), (std::vector<LoggedEvent>{{"sondrik", 2, 7, {"first", "second"}}}));
}

TEST_F(EventLogTest, WithoutASourceEveryReportIsFalseAndTheRegistrationIsStillWritten)
{
    systemLog.setAvailable(false);
    zav::EventLog log("sondrik", true, systemLog, services.registry);
    EXPECT_FALSE(log.reportError("Unable to create socket"));
    EXPECT_FALSE(log.reportInformation("Listening to port 50000 on 0.0.0.0"));
    EXPECT_TRUE(systemLog.events().empty());
    EXPECT_EQ(registered("EventMessageFile"), messageFile());
}

TEST_F(EventLogTest, AnEventTheSystemLogRefusesIsFalse)
{
    zav::EventLog log("sondrik", false, systemLog, services.registry);
    systemLog.setAccepting(false);
    EXPECT_FALSE(log.reportError("Unable to create socket"));
}

TEST_F(EventLogTest, RegistrationWritesTheProgramFileAndTheTypes)
{
    zav::EventLog log("sondrik", true, systemLog, services.registry);
    EXPECT_EQ(registered("EventMessageFile"), messageFile());
    EXPECT_EQ(registered("TypesSupported"), kTypesSupported);
}

TEST_F(EventLogTest, RegistrationKeepsWhatTheStoreHeldAndAStartAfterChangesNothing)
{
    const std::string before = "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zav]\n"
                               "\"BroadcastAddress\"=\"192.168.1.255\"\n";
    writeFile(store, before);
    { zav::EventLog log("sondrik", true, systemLog, services.registry); }
    const std::string afterFirst = readFile(store);
    EXPECT_EQ(afterFirst.substr(0, before.size()), before);
    EXPECT_EQ(readValue(services.registry, "SOFTWARE\\Zav", "BroadcastAddress"), registry_test::sz("192.168.1.255"));

    const auto modified = std::filesystem::last_write_time(store);
    { zav::EventLog log("sondrik", true, systemLog, services.registry); }
    EXPECT_EQ(readFile(store), afterFirst);
    EXPECT_EQ(std::filesystem::last_write_time(store), modified);
}

TEST_F(EventLogTest, WithoutRegistrationTheStoreIsNotTouched)
{
    zav::EventLog log("sondrik", false, systemLog, services.registry);
    EXPECT_FALSE(std::filesystem::exists(store));
}

TEST_F(EventLogTest, WithoutTheRightToWriteTheStoreEventsStillGo)
{
    namespace fs = std::filesystem;
    const std::string before = "Windows Registry Editor Version 5.00\n\n";
    writeFile(store, before);
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(store, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    // Root may write any file: the program starts as nobody.
    const auto status = testing_support::runAsOtherUser([&] {
        zav::EventLog log("sondrik", true, systemLog, services.registry);
        return log.reportError("Unable to create socket") && systemLog.events().size() == 1 ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readFile(store), before);
}

// A registry whose created key refuses some values; it records the values asked for.
class RefusingRegistry final : public platform::Registry {
public:
    explicit RefusingRegistry(std::set<std::string, std::less<>> refused) : refused_(std::move(refused)) {}

    platform::OpenedKey openKey(std::string_view, std::uint32_t) override
    {
        return {nullptr, platform::kErrorFileNotFound};
    }
    platform::OpenedKey createKey(std::string_view subKey) override
    {
        keysCreated.emplace_back(subKey);
        return {std::make_unique<Key>(*this), platform::kErrorSuccess};
    }

    std::vector<std::string> keysCreated;
    std::vector<std::string> valuesSet;

private:
    class Key final : public platform::RegistryKey {
    public:
        explicit Key(RefusingRegistry& owner) : owner_(owner) {}
        platform::ValueQuery queryValueSize(std::string_view) const override
        {
            return {platform::kErrorFileNotFound};
        }
        platform::ValueQuery queryValue(std::string_view, std::span<std::uint8_t>) const override
        {
            return {platform::kErrorFileNotFound};
        }
        std::uint32_t setValue(std::string_view name, std::uint32_t, std::span<const std::uint8_t>) override
        {
            owner_.valuesSet.emplace_back(name);
            return owner_.refused_.contains(name) ? platform::kErrorAccessDenied : platform::kErrorSuccess;
        }

    private:
        RefusingRegistry& owner_;
    };
    std::set<std::string, std::less<>> refused_;
};

TEST_F(EventLogTest, TypesSupportedIsWrittenOnlyOnceTheMessageFileIsStored)
{
    RefusingRegistry refusing({"EventMessageFile"});
    zav::EventLog log("sondrik", true, systemLog, refusing);
    EXPECT_EQ(refusing.keysCreated, std::vector<std::string>{std::string(kSourceKey)});
    EXPECT_EQ(refusing.valuesSet, std::vector<std::string>{"EventMessageFile"});
    EXPECT_TRUE(log.reportError("still written"));
}

// The process's one event log. Each test runs in a child of its own, which starts without one.
TEST_F(EventLogTest, NothingIsReportedBeforeCreateEventLog)
{
    expectPassesInChild([&] {
        ASSERT_EQ(zav::theEventLog, nullptr);
        zav::NetworkSettings settings;
        zav::readNetworkSettings(settings, services.registry); // no store, so no key: a failure to report
        EXPECT_EQ(zav::theEventLog, nullptr);
        EXPECT_EQ(settings.broadcastAddress, 0xFFFFFFFFu);

        zav::createEventLog("sondrik", false, services.services());
        ASSERT_NE(zav::theEventLog, nullptr);
        zav::readNetworkSettings(settings, services.registry);
        EXPECT_EQ(systemLog.events().size(), 1u);
        EXPECT_TRUE(systemLog.sourcesOpened() == std::vector<std::string>{"sondrik"});
    });
}

TEST_F(EventLogTest, ASecondCreateEventLogChangesNothing)
{
    TempDir otherDir;
    TestServices other(otherDir / "registry.reg");
    expectPassesInChild([&] {
        zav::createEventLog("sondrik", false, services.services());
        zav::EventLog* const first = zav::theEventLog;
        zav::createEventLog("other", true, other.services());
        EXPECT_EQ(zav::theEventLog, first);
        EXPECT_TRUE(other.systemLog.sourcesOpened().empty());
        EXPECT_FALSE(std::filesystem::exists(otherDir / "registry.reg")) << "the second registered itself";

        EXPECT_TRUE(zav::theEventLog->reportInformation("Listening to port 50000 on 0.0.0.0"));
        EXPECT_EQ(systemLog.events(),
                  (std::vector<LoggedEvent>{{"sondrik", 4, 1000, {"Listening to port 50000 on 0.0.0.0"}}}));
        EXPECT_TRUE(other.systemLog.events().empty());
    });
}

TEST_F(EventLogTest, CreateEventLogRegistersWhenAsked)
{
    expectPassesInChild([&] {
        zav::createEventLog("sondrik", true, services.services());
        EXPECT_EQ(registered("EventMessageFile"), messageFile());
        EXPECT_EQ(registered("TypesSupported"), kTypesSupported);
    });
}

} // namespace

// The event log: what each report writes, the registration it asks of the system log, and the one
// event log of the process, which nothing reaches before it exists and which a second creation
// leaves alone. The system log itself records (tests/unit/zav/SystemLogTest.cpp takes the real one).
#include "zav/EventLog.h"
#include "zav/NetworkSettings.h"

#include "ChildProcess.h"
#include "PlatformDoubles.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using testing_support::expectPassesInChild;
using testing_support::LoggedEvent;
using testing_support::TempDir;
using testing_support::TestServices;

class EventLogTest : public ::testing::Test {
protected:
    TempDir dir;
    std::filesystem::path store = dir / "registry.reg";
    TestServices services{store};
    testing_support::RecordingSystemLog& systemLog = services.systemLog;
};

TEST_F(EventLogTest, ErrorAndInformationAreEventsOfTheirTypeWithId1000AndTheOneText)
{
    zav::EventLog log("sondrik", false, systemLog);
    EXPECT_TRUE(log.reportError("Unable to create socket"));
    EXPECT_TRUE(log.reportInformation("Listening to port 50002 on 0.0.0.0"));
    EXPECT_EQ(systemLog.sourcesOpened(), std::vector<std::string>{"sondrik"});
    EXPECT_EQ(systemLog.events(),
              (std::vector<LoggedEvent>{{"sondrik", 1, 1000, {"Unable to create socket"}},
                                        {"sondrik", 4, 1000, {"Listening to port 50002 on 0.0.0.0"}}}));
}

TEST_F(EventLogTest, ReportEventPassesTypeIdAndEveryText)
{
    zav::EventLog log("sondrik", false, systemLog);
    const std::array<std::string_view, 2> texts = {"first", "second"};
    EXPECT_TRUE(log.reportEvent(platform::kEventWarning, 7, texts));
    EXPECT_EQ(systemLog.events(), (std::vector<LoggedEvent>{{"sondrik", 2, 7, {"first", "second"}}}));
}

TEST_F(EventLogTest, WithoutASourceEveryReportIsFalseAndTheRegistrationIsStillAsked)
{
    systemLog.setAvailable(false);
    zav::EventLog log("sondrik", true, systemLog);
    EXPECT_FALSE(log.reportError("Unable to create socket"));
    EXPECT_FALSE(log.reportInformation("Listening to port 50000 on 0.0.0.0"));
    EXPECT_TRUE(systemLog.events().empty());
    EXPECT_EQ(systemLog.sourcesRegistered(), std::vector<std::string>{"sondrik"});
}

TEST_F(EventLogTest, AnEventTheSystemLogRefusesIsFalse)
{
    zav::EventLog log("sondrik", false, systemLog);
    systemLog.setAccepting(false);
    EXPECT_FALSE(log.reportError("Unable to create socket"));
}

// The registration is the system log's business: only a log that wants its sources recorded
// records one (the POSIX one does nothing, and the store stays unwritten: TerminalProgramTest).
TEST_F(EventLogTest, RegistrationIsAskedOfTheSystemLogOnlyWhenWanted)
{
    {
        zav::EventLog unregistered("sondrik", false, systemLog);
    }
    EXPECT_TRUE(systemLog.sourcesRegistered().empty());
    zav::EventLog log("sondrik", true, systemLog);
    EXPECT_EQ(systemLog.sourcesRegistered(), std::vector<std::string>{"sondrik"});
    EXPECT_TRUE(log.reportError("still written"));
    EXPECT_FALSE(std::filesystem::exists(store)) << "the event log has no business with the store";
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
        EXPECT_TRUE(other.systemLog.sourcesRegistered().empty()) << "the second registered itself";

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
        EXPECT_EQ(systemLog.sourcesRegistered(), std::vector<std::string>{"sondrik"});
        EXPECT_EQ(systemLog.sourcesOpened(), std::vector<std::string>{"sondrik"});
    });
}

} // namespace

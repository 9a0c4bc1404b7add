// The Firewall and Application scan tests on the paths that end before a socket is opened, and the
// pieces they judge with: which messages count as an application's answer, the device name shown,
// the findings for a transport that cannot be had. On real sockets: tests/net/FirewallTest.cpp
// and ScanTest.cpp.
#include "diagnostics/TransportFindings.h"
#include "diagnostics/zavTestApps.h"
#include "diagnostics/zavTestFirewall.h"
#include "report/CheckBox.h"
#include "zav/zavMsg.h"

#include "ExpectedEntries.h"
#include "PlatformDoubles.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <ostream>

using diagnostics::deviceNameOf;
using diagnostics::isApplicationAnswer;
using diagnostics::reportTransportFailure;
using diagnostics::zavTestApps;
using diagnostics::zavTestFirewall;
using report::CheckBox;
using report::FixedCheckBox;
using report::ReportEntry;
using report::ReportEntryKind;
using report::zavTest;

namespace {

using namespace expected;
using Entries = std::vector<ReportEntry>;
using zav::UDPFailure;
using zav::UDPFailureStep;

// One of the two tests, made as the catalog makes it.
struct TestCase {
    const char* description;
    std::unique_ptr<zavTest> (*create)(const CheckBox&, const platform::Services&);
    Entries headingAndLink;
};

void PrintTo(const TestCase& c, std::ostream* os)
{
    *os << c.description;
}

template <typename Test>
std::unique_ptr<zavTest> make(const CheckBox& box, const platform::Services& services)
{
    return std::make_unique<Test>(box, services);
}

const TestCase kFirewall{"Firewall", &make<zavTestFirewall>, {heading(170), link(147, ".\\firewall.html")}};
const TestCase kApps{"Apps", &make<zavTestApps>, {heading(178), link(147, ".\\apps.html")}};

class EitherTest : public ::testing::TestWithParam<TestCase> {
protected:
    testing_support::TempDir dir;
    testing_support::TestServices platform{dir / "registry.reg"};
    FixedCheckBox box{true};
    std::unique_ptr<zavTest> test = GetParam().create(box, platform.services());
};

TEST_P(EitherTest, UnselectedAddsNothingAndOpensNothing)
{
    box.setChecked(false);
    EXPECT_FALSE(test->run());
    EXPECT_TRUE(test->entries().empty());
    EXPECT_EQ(platform.sockets.startups(), 0);
}

// The settings test reports these faults; these tests only stop the run, after heading and link.
TEST_P(EitherTest, WithoutSocketLibrary22StopsAfterHeadingAndLink)
{
    for (const std::optional<std::uint16_t> granted :
         {std::optional<std::uint16_t>(), std::optional(platform::socketVersion(2, 1)),
          std::optional(platform::socketVersion(1, 1))}) {
        SCOPED_TRACE(granted ? "version " + std::to_string(*granted >> 8) + "." + std::to_string(*granted & 0xff)
                             : std::string("no library"));
        platform.sockets.grant(granted);
        test->clearEntries();
        EXPECT_TRUE(test->run());
        EXPECT_EQ(test->entries(), GetParam().headingAndLink);
        EXPECT_EQ(platform.sockets.lastRequested(), 0x0202);
        EXPECT_EQ(platform.sockets.cleanups(), platform.sockets.successfulStartups()) << "the library use ends";
    }
}

INSTANTIATE_TEST_SUITE_P(Diagnostics, EitherTest, ::testing::Values(kFirewall, kApps),
                         [](const ::testing::TestParamInfo<TestCase>& param) { return param.param.description; });

// ---------------------------------------------------------------------------------------------

struct FailureCase {
    const char* description;
    UDPFailure failure;
    Entries findings;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.description;
}

class TransportFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(TransportFailure, IsAFindingOfItsOwn)
{
    testing_support::TempDir dir;
    testing_support::TestServices platform{dir / "registry.reg"};
    FixedCheckBox box{true};
    zavTestFirewall test(box, platform.services());
    reportTransportFailure(test, GetParam().failure);
    EXPECT_EQ(test.entries(), GetParam().findings);
}

const Entries kUnusableAddress = {entry(ReportEntryKind::Error, 181, "10.9.9.9"), error(183, kLineBreak)};

INSTANTIATE_TEST_SUITE_P(
    Diagnostics, TransportFailure,
    ::testing::Values(FailureCase{"ReceivePortOnAnAddressNotOfThisPc",
                                  {UDPFailureStep::ReceivePortNotBound, "10.9.9.9", EADDRNOTAVAIL, 0},
                                  kUnusableAddress},
                      FailureCase{"SendSocketOnAnAddressNotOfThisPc",
                                  {UDPFailureStep::SendSocketNotBound, "10.9.9.9", EADDRNOTAVAIL, 0},
                                  kUnusableAddress},
                      FailureCase{"EveryReceivePortTaken",
                                  {UDPFailureStep::ReceivePortNotBound, "0.0.0.0", EADDRINUSE, 0},
                                  {entry(ReportEntryKind::Error, 181, "0.0.0.0"), error(183, kLineBreak)}},
                      FailureCase{"NoSocket",
                                  {UDPFailureStep::ReceiveSocketNotCreated, "", EMFILE, 0},
                                  {entry(ReportEntryKind::Error, 182, std::strerror(EMFILE))}},
                      FailureCase{"BroadcastRefused",
                                  {UDPFailureStep::BroadcastRefused, "", EACCES, 0},
                                  {entry(ReportEntryKind::Error, 182, std::strerror(EACCES))}},
                      FailureCase{"SocketLibraryMissingIsTheSettingsTestsToReport",
                                  {UDPFailureStep::SocketLibraryUnavailable, "", 0, 0},
                                  {}},
                      FailureCase{"SocketLibraryVersion",
                                  {UDPFailureStep::SocketLibraryVersion, "", 0, platform::socketVersion(1, 1)},
                                  {}}),
    [](const ::testing::TestParamInfo<FailureCase>& param) { return param.param.description; });

// ---------------------------------------------------------------------------------------------

struct DeviceCase {
    const char* source;
    const char* device;
};

void PrintTo(const DeviceCase& c, std::ostream* os)
{
    *os << '"' << c.source << '"';
}

class DeviceName : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(DeviceName, IsThePartBetweenTheFirstDashAndTheNextDot)
{
    EXPECT_EQ(deviceNameOf(GetParam().source), GetParam().device);
}

INSTANTIATE_TEST_SUITE_P(Diagnostics, DeviceName,
                         ::testing::Values(DeviceCase{"vendor-device.instance", "device"},
                                           DeviceCase{"a.b-c-d.e.f", "c-d"},     // a vendor may hold ".", a device "-"
                                           DeviceCase{"zib- lamp .one", "lamp"}, // trimmed
                                           DeviceCase{"vendordevice.one", ""},   // no "-"
                                           DeviceCase{"vendor-device", ""},      // no "." after it
                                           DeviceCase{"ven.dor-device", ""},     // a "." only before the "-"
                                           DeviceCase{"", ""}));

// ---------------------------------------------------------------------------------------------

struct AnswerCase {
    const char* source;
    const char* schemaClass;
    const char* schemaType;
    bool answer;
};

void PrintTo(const AnswerCase& c, std::ostream* os)
{
    *os << c.source << ' ' << c.schemaClass << '.' << c.schemaType;
}

class ApplicationAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(ApplicationAnswer, IsAHeartbeatOrConfigOfAnotherSource)
{
    const AnswerCase& c = GetParam();
    const zav::Ref<zav::zavMsg> msg = zav::createMessage("zav-stat", c.source, "*", c.schemaClass, c.schemaType);
    EXPECT_EQ(isApplicationAnswer(*msg), c.answer);
}

INSTANTIATE_TEST_SUITE_P(Diagnostics, ApplicationAnswer,
                         ::testing::Values(AnswerCase{"acme-lamp.one", "hbeat", "app", true},
                                           AnswerCase{"acme-lamp.one", "hbeat", "basic", true},
                                           AnswerCase{"acme-lamp.one", "config", "app", true},
                                           AnswerCase{"acme-lamp.one", "config", "basic", true},
                                           AnswerCase{"acme-lamp.one", "hbeat", "end", false},
                                           AnswerCase{"acme-lamp.one", "hbeat", "request", false},
                                           AnswerCase{"acme-lamp.one", "config", "list", false},
                                           AnswerCase{"acme-lamp.one", "sensor", "basic", false},
                                           AnswerCase{"zib-sondrik.one", "hbeat", "app", false}, // our own echo
                                           AnswerCase{"zib-sondrik.two", "hbeat", "app", true},
                                           AnswerCase{"no address", "hbeat", "app", true})); // empty source

} // namespace

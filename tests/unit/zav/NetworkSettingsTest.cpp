// The network settings as the transport reads them, from real registry store files: the values,
// their defaults, the two-step opening of the key with its error event, and the choice of the
// address our heartbeats advertise.
#include "zav/NetworkSettings.h"
#include "zav/EventLog.h"

#include "platform/Registry.h"
#include "platform/posix/FileRegistry.h"

#include "ChildProcess.h"
#include "OtherUser.h"
#include "PlatformDoubles.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using testing_support::expectPassesInChild;
using testing_support::ipv4;
using testing_support::LoggedEvent;
using testing_support::TempDir;
using testing_support::TestServices;
using testing_support::writeFile;

constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00\n\n";

// A section of the store file holding `lines`.
std::string section(std::string_view path, std::string_view lines)
{
    return "[HKEY_LOCAL_MACHINE\\" + std::string(path) + "]\n" + std::string(lines) + "\n";
}
std::string zavKey(std::string_view lines)
{
    return section("SOFTWARE\\Zav", lines);
}

// A value line of type `type` whose data is the UTF-16LE form of `text`, as a Version 5.00 file
// stores every string type in hex; `zero` adds the terminating zero character.
std::string hexString(std::string_view name, int type, std::string_view text, bool zero = true)
{
    std::string line = "\"" + std::string(name) + "\"=hex(" + std::to_string(type) + "):";
    char byte[8];
    const auto append = [&](unsigned char c, bool first) {
        std::snprintf(byte, sizeof byte, "%s%02x,00", first ? "" : ",", c);
        line += byte;
    };
    for (std::size_t i = 0; i < text.size(); ++i)
        append(static_cast<unsigned char>(text[i]), i == 0);
    if (zero)
        append(0, text.empty());
    return line;
}

// The fields that reading the settings fills, in a form gtest can compare and print.
struct Read {
    std::uint32_t broadcast = ipv4("255.255.255.255");
    std::uint32_t listenOn = 0;
    bool filter = false;
    std::vector<std::uint32_t> senders = {};
    std::string remoteIp = "127.0.0.1";
    bool operator==(const Read&) const = default;
};

Read fieldsOf(const zav::NetworkSettings& settings)
{
    return {settings.broadcastAddress, settings.listenOnAddress, settings.listenToActive, settings.listenToAddresses,
            settings.remoteIp};
}

void PrintTo(const Read& read, std::ostream* out)
{
    *out << "broadcast " << zav::dottedAddress(read.broadcast) << ", listen on " << zav::dottedAddress(read.listenOn)
         << ", filter " << (read.filter ? "on" : "off") << " [";
    for (std::uint32_t sender : read.senders)
        *out << ' ' << zav::dottedAddress(sender);
    *out << " ], remote-ip \"" << read.remoteIp << '"';
}

std::string openFailure(std::string_view path, std::string_view first, std::string_view second)
{
    return "Failed to open registry key: " + std::string(path) + ", Error code with KEY_WOW64_32KEY flag = 0x" +
           std::string(first) + ", Error code without KEY_WOW64_32KEY flag = 0x" + std::string(second);
}

LoggedEvent errorEvent(std::string text)
{
    return {"sondrik", platform::kEventError, 1000, {std::move(text)}};
}

struct SettingsCase {
    const char* name;
    std::optional<std::string> store; // the file after its header; none: there is no store file
    Read expected;
    std::vector<LoggedEvent> events = {};
};

void PrintTo(const SettingsCase& c, std::ostream* out)
{
    *out << c.name;
}

class SettingsFromStore : public ::testing::TestWithParam<SettingsCase> {
protected:
    TempDir dir;
};

// Each case in a child of its own, with a fresh event log that records, so that it shows the
// events the reading writes and that every other case writes none.
TEST_P(SettingsFromStore, FillsTheFieldsAndReportsOnlyAMissingKey)
{
    const SettingsCase& c = GetParam();
    if (c.store)
        writeFile(dir / "registry.reg", std::string(kHeader) + *c.store);
    TestServices services(dir / "registry.reg");
    expectPassesInChild([&] {
        zav::createEventLog("sondrik", false, services.services());
        zav::NetworkSettings settings;
        zav::readNetworkSettings(settings, services.registry);
        EXPECT_EQ(fieldsOf(settings), c.expected);
        EXPECT_EQ(services.systemLog.events(), c.events);
    });
}

const std::string kMissingKey = openFailure("SOFTWARE\\Zav", "00000002", "00000002");

const SettingsCase kSettingsCases[] = {
    {"NoStoreFile", std::nullopt, {}, {errorEvent(kMissingKey)}},
    {"NoZavKey", section("SOFTWARE\\Zav2", R"("BroadcastAddress"="192.168.1.255")"), {}, {errorEvent(kMissingKey)}},
    {"EmptyKey", zavKey(""), {}},
    {"TypicalInstallation",
     zavKey("\"BroadcastAddress\"=\"255.255.255.255\"\n\"ListenOnAddress\"=\"ANY_LOCAL\"\n\"ListenToAddress\"=\"ANY\""),
     {}},
    {"ExportFrom64BitWindows",
     section("SOFTWARE\\WOW6432Node\\Zav", R"("BroadcastAddress"="192.168.1.255")"),
     {.broadcast = ipv4("192.168.1.255")}},

    {"BroadcastAddress", zavKey(R"("BroadcastAddress"="192.168.1.255")"), {.broadcast = ipv4("192.168.1.255")}},
    {"BroadcastAllOnesIsNotAnAddressAndTheDefault", zavKey(R"("BroadcastAddress"="255.255.255.255")"), {}},
    {"BroadcastNotAnAddress", zavKey(R"("BroadcastAddress"="abc")"), {}},
    {"BroadcastExpandableString", zavKey(hexString("BroadcastAddress", 2, "192.168.1.255")), {}},
    {"BroadcastDword", zavKey(R"("BroadcastAddress"=dword:ff01a8c0)"), {}},
    {"BroadcastStringWithoutZeroByteReadToItsEnd",
     zavKey(hexString("BroadcastAddress", 1, "192.168.1.255", false)),
     {.broadcast = ipv4("192.168.1.255")}},
    {"BroadcastHexAndOctalParts",
     zavKey(R"("BroadcastAddress"="0xc0.0250.1.0377")"),
     {.broadcast = ipv4("192.168.1.255")}},

    {"ListenOnAddressIsAdvertised",
     zavKey(R"("ListenOnAddress"="192.168.0.10")"),
     {.listenOn = ipv4("192.168.0.10"), .remoteIp = "192.168.0.10"}},
    {"ListenOnAnyLocal", zavKey(R"("ListenOnAddress"="ANY_LOCAL")"), {}},
    {"ListenOnLowerCaseKeywordIsNotAnAddress", zavKey(R"("ListenOnAddress"="any_local")"), {}},
    // Our heartbeats advertise the address parsed, in four decimal numbers, not the text stored.
    {"ListenOnAdvertisedInDecimal",
     zavKey(R"("ListenOnAddress"="0xc0.0250.0.012")"),
     {.listenOn = ipv4("192.168.0.10"), .remoteIp = "192.168.0.10"}},
    // An address with anything after it is no address: neither it nor what follows is used.
    {"ListenOnWithLinesAfterItIsNoAddress",
     zavKey(hexString("ListenOnAddress", 1, "192.168.0.10\nport=4444\nversion=evil")),
     {}},
    {"ListenOnWithWordsAfterABlankIsNoAddress", zavKey(R"("ListenOnAddress"="192.168.0.10 <b>junk</b>")"), {}},
    {"BroadcastWithABlankAfterIsNoAddress", zavKey(R"("BroadcastAddress"="192.168.1.255 ")"), {}},

    {"ListenToAny", zavKey(R"("ListenToAddress"="ANY")"), {}},
    {"ListenToLowerCaseKeywordDropsEverySender", zavKey(R"("ListenToAddress"="any")"), {.filter = true}},
    {"ListenToSkipsPiecesThatAreNoAddress",
     zavKey(R"("ListenToAddress"="192.168.0.2,bad,192.168.0.3")"),
     {.filter = true, .senders = {ipv4("192.168.0.2"), ipv4("192.168.0.3")}}},
    // A blank before an address is not trimmed away, and inet_addr takes no leading blank.
    {"ListenToPiecesAreNotTrimmed",
     zavKey(R"("ListenToAddress"="192.168.0.2, 192.168.0.3")"),
     {.filter = true, .senders = {ipv4("192.168.0.2")}}},
    {"ListenToPieceWithABlankAfterIsNoAddress",
     zavKey(R"("ListenToAddress"="192.168.0.2 ,192.168.0.3")"),
     {.filter = true, .senders = {ipv4("192.168.0.3")}}},
    {"ListenToEmptyTextDropsEverySender", zavKey(R"("ListenToAddress"="")"), {.filter = true}},
    {"ListenToAddressesIsNotTheTransportsValue", zavKey(R"("ListenToAddresses"="192.168.0.2")"), {}},

    {"AllThree",
     zavKey("\"BroadcastAddress\"=\"10.0.0.255\"\n\"ListenOnAddress\"=\"10.0.0.4\"\n"
            "\"ListenToAddress\"=\"10.0.0.9,10.0.0.4\""),
     {.broadcast = ipv4("10.0.0.255"),
      .listenOn = ipv4("10.0.0.4"),
      .filter = true,
      .senders = {ipv4("10.0.0.9"), ipv4("10.0.0.4")},
      .remoteIp = "10.0.0.4"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, SettingsFromStore, ::testing::ValuesIn(kSettingsCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(UnreadableStore, ReportsAccessDeniedInBothViewsAndKeepsTheDefaults)
{
    TempDir dir;
    writeFile(dir / "registry.reg", std::string(kHeader) + zavKey(R"("BroadcastAddress"="192.168.1.255")"));
    namespace fs = std::filesystem;
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(dir / "registry.reg", fs::perms::owner_read | fs::perms::owner_write);
    TestServices services(dir / "registry.reg");
    // Root reads any file: the reading runs as nobody.
    const auto status = testing_support::runAsOtherUser([&] {
        zav::createEventLog("sondrik", false, services.services());
        zav::NetworkSettings settings;
        zav::readNetworkSettings(settings, services.registry);
        const bool defaults = fieldsOf(settings) == Read{};
        const LoggedEvent denied = errorEvent(openFailure("SOFTWARE\\Zav", "00000005", "00000005"));
        const bool reported = services.systemLog.events() == std::vector{denied};
        return defaults && reported ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
}

// A registry in front of a real store in which the 32-bit view, or both views, fail with the given
// codes; it records the access masks asked for.
class ViewsRegistry final : public platform::Registry {
public:
    ViewsRegistry(platform::Registry& store, std::uint32_t view32Error, std::uint32_t plainError = 0)
        : store_(store), view32Error_(view32Error), plainError_(plainError)
    {}
    platform::OpenedKey openKey(std::string_view subKey, std::uint32_t access) override
    {
        accesses.push_back(access);
        const std::uint32_t error = (access & platform::kKeyWow64_32Key) != 0 ? view32Error_ : plainError_;
        if (error != 0)
            return {nullptr, error};
        return store_.openKey(subKey, access);
    }

    std::vector<std::uint32_t> accesses;

private:
    platform::Registry& store_;
    std::uint32_t view32Error_;
    std::uint32_t plainError_;
};

class OpeningTheKey : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeFile(dir / "registry.reg", std::string(kHeader) + zavKey(R"("BroadcastAddress"="192.168.1.255")"));
    }
    TempDir dir;
    TestServices services{dir / "registry.reg"};
};

TEST_F(OpeningTheKey, TriesThe32BitViewFirst)
{
    ViewsRegistry registry(services.registry, 0);
    zav::NetworkSettings settings;
    zav::readNetworkSettings(settings, registry);
    EXPECT_EQ(registry.accesses, std::vector<std::uint32_t>{0x20219});
    EXPECT_EQ(settings.broadcastAddress, ipv4("192.168.1.255"));
}

TEST_F(OpeningTheKey, WithoutThe32BitViewOpensWithKeyReadAloneAndReportsNothing)
{
    ViewsRegistry registry(services.registry, platform::kErrorFileNotFound);
    expectPassesInChild([&] {
        zav::createEventLog("sondrik", false, services.services());
        zav::NetworkSettings settings;
        zav::readNetworkSettings(settings, registry);
        EXPECT_EQ(registry.accesses, (std::vector<std::uint32_t>{0x20219, 0x20019}));
        EXPECT_EQ(settings.broadcastAddress, ipv4("192.168.1.255"));
        EXPECT_TRUE(services.systemLog.events().empty());
    });
}

TEST_F(OpeningTheKey, WhenBothFailTheEventGivesEachCodeInTheOrderTried)
{
    ViewsRegistry registry(services.registry, platform::kErrorAccessDenied, platform::kErrorRegistryIoFailed);
    expectPassesInChild([&] {
        zav::createEventLog("sondrik", false, services.services());
        EXPECT_EQ(zav::openRegistryKey(registry, "SOFTWARE\\Zav"), nullptr);
        EXPECT_EQ(services.systemLog.events(),
                  std::vector{errorEvent(openFailure("SOFTWARE\\Zav", "00000005", "000003f8"))});
    });
}

// The path is the caller's text: it reaches the event as it is, never read as a format.
TEST_F(OpeningTheKey, APathWithFormatDirectivesIsReportedAsItIs)
{
    const std::string path = "SOFTWARE\\100%s\\%n%x%%";
    expectPassesInChild([&] {
        zav::createEventLog("sondrik", false, services.services());
        EXPECT_EQ(zav::openRegistryKey(services.registry, path), nullptr);
        EXPECT_EQ(services.systemLog.events(), std::vector{errorEvent(openFailure(path, "00000002", "00000002"))});
    });
}

struct HostCase {
    const char* name;
    std::vector<std::uint32_t> addresses; // what the host address service gives
    bool collected;
    std::string remoteIp;
};

void PrintTo(const HostCase& c, std::ostream* out)
{
    *out << c.name;
}

class AdvertisedAddress : public ::testing::TestWithParam<HostCase> {};

// From settings left by an earlier open, to show that both fields are computed afresh.
TEST_P(AdvertisedAddress, IsTheFirstAddressOtherThanLoopback)
{
    const HostCase& c = GetParam();
    testing_support::FixedHostAddresses host(c.addresses);
    zav::NetworkSettings settings;
    settings.remoteIp = "192.168.9.9";
    settings.hostAddresses = {ipv4("192.168.9.9")};

    EXPECT_EQ(zav::collectHostAddresses(settings, host), c.collected);
    EXPECT_EQ(settings.hostAddresses, c.addresses);

    settings.hostAddresses = {ipv4("192.168.9.9")};
    zav::chooseRemoteIp(settings, host);
    EXPECT_EQ(settings.remoteIp, c.remoteIp);
    EXPECT_EQ(settings.hostAddresses, c.addresses);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AdvertisedAddress,
    ::testing::Values(HostCase{"LoopbackThenLan", {ipv4("127.0.0.1"), ipv4("192.168.0.5")}, true, "192.168.0.5"},
                      HostCase{"OnlyLoopback", {ipv4("127.0.0.1")}, true, "127.0.0.1"},
                      HostCase{"LookupFails", {}, false, "127.0.0.1"},
                      HostCase{"FirstOfSeveral", {ipv4("10.0.0.7"), ipv4("192.168.0.5")}, true, "10.0.0.7"},
                      // Only 127.0.0.1 itself is passed over, not the rest of 127/8.
                      HostCase{"OtherLoopbackAddress", {ipv4("127.0.1.1")}, true, "127.0.1.1"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace

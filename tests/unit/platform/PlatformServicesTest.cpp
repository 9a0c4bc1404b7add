// The socket library, this PC's addresses, and the bundle that start-up builds.
#include "platform/Registry.h"
#include "platform/posix/FileRegistry.h"
#include "platform/posix/PosixHostAddresses.h"
#include "platform/posix/PosixServices.h"
#include "platform/posix/PosixSocketLibrary.h"

#include "PlatformDoubles.h"
#include "PrivateNetwork.h"
#include "Program.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace {

using platform::socketVersion;
using testing_support::ipv4;

struct VersionCase {
    const char* name;
    std::uint16_t requested;
    std::optional<std::uint16_t> granted;
};

void PrintTo(const VersionCase& c, std::ostream* out)
{
    *out << c.name;
}

class SocketLibraryStartup : public ::testing::TestWithParam<VersionCase> {};

// As Winsock 2.2 does: the version asked for, at most 2.2; nothing below 1.0.
TEST_P(SocketLibraryStartup, GrantsWhatWinsock22Would)
{
    platform::PosixSocketLibrary library;
    EXPECT_EQ(library.startup(GetParam().requested), GetParam().granted);
    library.cleanup();
}

INSTANTIATE_TEST_SUITE_P(Versions, SocketLibraryStartup,
                         ::testing::Values(VersionCase{"Exactly22", socketVersion(2, 2), socketVersion(2, 2)},
                                           VersionCase{"Older20", socketVersion(2, 0), socketVersion(2, 0)},
                                           VersionCase{"Older11", socketVersion(1, 1), socketVersion(1, 1)},
                                           VersionCase{"Newer23", socketVersion(2, 3), socketVersion(2, 2)},
                                           VersionCase{"Newer30", socketVersion(3, 0), socketVersion(2, 2)},
                                           VersionCase{"Below10", socketVersion(0, 9), std::nullopt}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(SocketVersionWord, HasTheMajorInTheLowByte)
{
    EXPECT_EQ(socketVersion(2, 2), 0x0202);
    EXPECT_EQ(socketVersion(1, 2), 0x0201);
    EXPECT_EQ(platform::socketVersionMajor(0x0201), 1);
    EXPECT_EQ(platform::socketVersionMinor(0x0201), 2);
}

// Interfaces are made in a private network namespace, so the real network is never touched.
class HostAddressLookup : public ::testing::Test {
protected:
    void SetUp() override { SONDRIK_REQUIRE_PRIVATE_NETWORK(); }

    static void ip(const std::vector<std::string>& args)
    {
        for (const char* program : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip"}) {
            if (::access(program, X_OK) != 0)
                continue;
            const auto result = testing_support::runProgram(program, args);
            ASSERT_EQ(result.exitStatus, 0) << result.err;
            return;
        }
        GTEST_FAIL() << "the ip program (iproute2) is missing";
    }
};

TEST_F(HostAddressLookup, OnlyLoopbackIsAFailedLookup)
{
    EXPECT_EQ(platform::PosixHostAddresses().lookup(), std::vector<std::uint32_t>());
}

TEST_F(HostAddressLookup, GivesTheAddressesOfInterfacesThatAreUpInTheirOrder)
{
    for (const char* name : {"first", "second", "third"})
        ip({"link", "add", name, "type", "veth", "peer", "name", std::string(name) + "-peer"});
    ip({"addr", "add", "10.77.0.1/24", "dev", "first"});
    ip({"addr", "add", "10.77.1.1/24", "dev", "first"});
    ip({"addr", "add", "10.77.2.1/24", "dev", "second"}); // stays down
    ip({"addr", "add", "10.77.3.1/24", "dev", "third"});
    for (const char* up : {"first", "third"})
        ip({"link", "set", up, "up"});
    EXPECT_EQ(platform::PosixHostAddresses().lookup(),
              (std::vector<std::uint32_t>{ipv4("10.77.0.1"), ipv4("10.77.1.1"), ipv4("10.77.3.1")}));
}

// ZAV_REGISTRY names the store; restored after the test.
class StoreEnvironment : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* value = std::getenv("ZAV_REGISTRY"))
            saved_ = value;
    }
    void TearDown() override
    {
        if (saved_)
            ::setenv("ZAV_REGISTRY", saved_->c_str(), 1);
        else
            ::unsetenv("ZAV_REGISTRY");
    }

private:
    std::optional<std::string> saved_;
};

TEST_F(StoreEnvironment, TheStoreIsTheFileThatZavRegistryNames)
{
    testing_support::TempDir dir;
    testing_support::writeFile(dir / "store.reg",
                               "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zav]\n\"ListenToAddress\"=\"ANY\"\n");
    ::setenv("ZAV_REGISTRY", (dir / "store.reg").c_str(), 1);
    const platform::PosixServices posix;
    const platform::OpenedKey opened = posix.services().registry.openKey("SOFTWARE\\Zav", platform::kKeyRead);
    ASSERT_EQ(opened.error, platform::kErrorSuccess);
    EXPECT_EQ(opened.key->queryValueSize("ListenToAddress").size, 4u);
}

TEST_F(StoreEnvironment, WithoutZavRegistryTheStoreIsInEtc)
{
    ::unsetenv("ZAV_REGISTRY");
    EXPECT_EQ(platform::FileRegistry::pathFromEnvironment(), "/etc/zav/registry.reg");
    ::setenv("ZAV_REGISTRY", "", 1);
    EXPECT_EQ(platform::FileRegistry::pathFromEnvironment(), "/etc/zav/registry.reg");
}

} // namespace

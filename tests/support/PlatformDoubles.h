// Stand-ins for the platform services that a test cannot stage for real: a socket library that
// grants another version or fails, and a PC with any list of addresses. TestServices bundles
// them with a real registry store file of the test's choosing.
#pragma once

#include "platform/CancelSignal.h"
#include "platform/HostAddresses.h"
#include "platform/Services.h"
#include "platform/SocketLibrary.h"
#include "platform/posix/FileRegistry.h"
#include "platform/posix/PosixProcessLauncher.h"

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace testing_support {

class ScriptedSocketLibrary final : public platform::SocketLibrary {
public:
    // What every start-up grants; none makes it fail.
    explicit ScriptedSocketLibrary(std::optional<std::uint16_t> granted = platform::socketVersion(2, 2))
        : granted_(granted)
    {
    }
    void grant(std::optional<std::uint16_t> granted) { granted_ = granted; }

    std::optional<std::uint16_t> startup(std::uint16_t requestedVersion) override
    {
        ++startups_;
        lastRequested_ = requestedVersion;
        if (granted_)
            ++successfulStartups_;
        return granted_;
    }
    void cleanup() override { ++cleanups_; }

    int startups() const { return startups_; }
    // Successful start-ups; a balanced caller makes as many cleanups.
    int successfulStartups() const { return successfulStartups_; }
    int cleanups() const { return cleanups_; }
    std::uint16_t lastRequested() const { return lastRequested_; }

private:
    std::optional<std::uint16_t> granted_;
    int startups_ = 0;
    int successfulStartups_ = 0;
    int cleanups_ = 0;
    std::uint16_t lastRequested_ = 0;
};

class FixedHostAddresses final : public platform::HostAddresses {
public:
    explicit FixedHostAddresses(std::vector<std::uint32_t> addresses = {}) : addresses_(std::move(addresses)) {}
    void set(std::vector<std::uint32_t> addresses) { addresses_ = std::move(addresses); }
    std::vector<std::uint32_t> lookup() const override { return addresses_; }

private:
    std::vector<std::uint32_t> addresses_;
};

// An address in network byte order from its dotted text, for address lists in tests.
std::uint32_t ipv4(std::string_view dotted);

// A Services bundle for tests: the real registry store at `storeFile`, the real launcher, the
// doubles above.
class TestServices {
public:
    explicit TestServices(const std::filesystem::path& storeFile, std::vector<std::uint32_t> addresses = {});
    TestServices(const TestServices&) = delete;
    TestServices& operator=(const TestServices&) = delete;

    const platform::Services& services() const { return services_; }

    platform::CancelSignal cancel;
    platform::PosixProcessLauncher launcher;
    platform::FileRegistry registry;
    ScriptedSocketLibrary sockets;
    FixedHostAddresses hostAddresses;

private:
    platform::Services services_;
};

} // namespace testing_support

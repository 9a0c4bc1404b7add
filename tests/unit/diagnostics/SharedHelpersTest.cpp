// What the settings and hub tests share: reading a registry value as text, this PC's addresses,
// and the address conversion.
#include "diagnostics/LocalAddresses.h"
#include "platform/Registry.h"
#include "platform/StringValue.h"
#include "platform/posix/FileRegistry.h"

#include "PlatformDoubles.h"
#include "TempDir.h"
#include "ZavStore.h"

#include <gtest/gtest.h>

#include <cstring>

using diagnostics::findLocalAddresses;

namespace {

using platform::readStringValue;
using platform::StringValue;
using testing_support::ipv4;
using testing_support::TempDir;
using State = StringValue::State;

// One store line and what reading value "V" must give.
struct ValueCase {
    const char* description;
    const char* line; // in the store, for the value "V"
    State state;
    std::string text;
};

// Prints the case by its description.
void PrintTo(const ValueCase& c, std::ostream* os)
{
    *os << c.description;
}

class ReadStringValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ReadStringValue, GivesStateAndTextUpToTheFirstZeroByte)
{
    const ValueCase& c = GetParam();
    TempDir dir;
    // The store holds only the given line, under the key opened below.
    testing_support::writeZavStore(dir / "registry.reg", {c.line});
    platform::FileRegistry registry((dir / "registry.reg").string());
    const platform::OpenedKey opened = registry.openKey("SOFTWARE\\Zav", platform::kKeyRead);
    ASSERT_TRUE(opened.key);
    // Cases show the name is matched without regard to case ("v" is found) and that any type other
    // than a plain string gives NotAString with empty text.
    const StringValue value = readStringValue(*opened.key, "V");
    EXPECT_EQ(value.state, c.state);
    EXPECT_EQ(value.text, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadStringValue,
    ::testing::Values(ValueCase{"absent", "\"Other\"=\"x\"", State::Absent, ""},
                      ValueCase{"string", "\"V\"=\"10.0.0.1\"", State::String, "10.0.0.1"},
                      ValueCase{"name in another case", "\"v\"=\"x\"", State::String, "x"},
                      ValueCase{"empty string", "\"V\"=\"\"", State::String, ""},
                      ValueCase{"no zero byte", "\"V\"=hex(1):61,62,63", State::String, "abc"},
                      ValueCase{"zero byte inside", "\"V\"=hex(1):61,00,62,63,00", State::String, "a"},
                      ValueCase{"no data", "\"V\"=hex(1):", State::String, ""},
                      ValueCase{"high bytes kept", "\"V\"=hex(1):e9,ff,00", State::String, "\xE9\xFF"},
                      ValueCase{"dword", "\"V\"=dword:00000001", State::NotAString, ""},
                      ValueCase{"expandable string", "\"V\"=hex(2):61,00", State::NotAString, ""},
                      ValueCase{"multi string", "\"V\"=hex(7):61,00,00", State::NotAString, ""},
                      ValueCase{"binary", "\"V\"=hex:61,00", State::NotAString, ""},
                      ValueCase{"qword", "\"V\"=hex(b):01,00,00,00,00,00,00,00", State::NotAString, ""}));

// A value that another program rewrites between our size query and our read: cannot be staged
// with a file, whose every open reads it afresh but whose key holds one copy.
class ChangingKey final : public platform::RegistryKey {
public:
    // The first query reports announcedSize; the read then copies written and reports read_,
    // whatever it copied.
    ChangingKey(std::uint32_t announcedSize, platform::ValueQuery read, std::string written)
        : announcedSize_(announcedSize), read_(read), written_(std::move(written))
    {}
    platform::ValueQuery queryValueSize(std::string_view) const override
    {
        // Always a plain string of the announced size, as if nothing had changed yet.
        return {platform::kErrorSuccess, platform::kRegSz, announcedSize_};
    }
    platform::ValueQuery queryValue(std::string_view, std::span<std::uint8_t> buffer) const override
    {
        // Copies no more than the buffer holds, so a value that grew cannot write past it.
        std::memcpy(buffer.data(), written_.data(), std::min(buffer.size(), written_.size()));
        return read_;
    }

private:
    std::uint32_t announcedSize_;
    platform::ValueQuery read_;
    std::string written_;
};

// The buffer holds all eight bytes, but only the three reported as read make up the text.
TEST(ReadStringValueWhileItChanges, TheTextStopsAtTheDataActuallyRead)
{
    // Shrunk to three bytes without a zero; the rest of the buffer holds stale bytes.
    const ChangingKey shrunk(8, {platform::kErrorSuccess, platform::kRegSz, 3}, "abcdefgh");
    const StringValue value = readStringValue(shrunk, "V");
    EXPECT_EQ(value.state, State::String);
    EXPECT_EQ(value.text, "abc");
}

TEST(ReadStringValueWhileItChanges, AValueThatGrewOrWentCountsAsAbsent)
{
    // More data than announced, or a value gone between the two calls, both give Absent.
    const ChangingKey grew(4, {platform::kErrorMoreData, platform::kRegSz, 9}, "abcd");
    EXPECT_EQ(readStringValue(grew, "V").state, State::Absent);
    const ChangingKey went(4, {platform::kErrorFileNotFound, platform::kRegNone, 0}, "");
    EXPECT_EQ(readStringValue(went, "V").state, State::Absent);
}

TEST(FindLocalAddresses, RefillsTheListInTheSystemsOrder)
{
    // Two addresses in this order, the reverse of numeric order, to show the order is kept.
    testing_support::FixedHostAddresses host({ipv4("192.168.0.8"), ipv4("10.1.2.3")});
    // The old entry must not survive the refill.
    std::vector<std::uint32_t> list{ipv4("172.16.0.1")};
    EXPECT_TRUE(findLocalAddresses(host, list));
    EXPECT_EQ(list, (std::vector<std::uint32_t>{ipv4("192.168.0.8"), ipv4("10.1.2.3")}));
}

TEST(FindLocalAddresses, AFailedLookupLeavesTheLoopbackAddressAlone)
{
    // Built with no addresses, the lookup fails.
    testing_support::FixedHostAddresses host;
    std::vector<std::uint32_t> list{ipv4("172.16.0.1"), ipv4("172.16.0.2")};
    // On failure the list is replaced by the loopback address alone, and both old entries are
    // gone.
    EXPECT_FALSE(findLocalAddresses(host, list));
    EXPECT_EQ(list, std::vector<std::uint32_t>{ipv4("127.0.0.1")});
}

} // namespace

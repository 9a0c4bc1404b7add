// Address conversion follows the socket library's rules, octal and hex parts included, and treats
// the all-ones result as "not an address".
#include "zav/Ipv4Address.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct ConversionCase {
    const char* text;
    std::optional<const char*> dotted; // none: does not convert
};

void PrintTo(const ConversionCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class AddressConversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(AddressConversion, AsTheSocketLibraryConverts)
{
    const ConversionCase& c = GetParam();
    const auto address = zav::convertedAddress(c.text);
    ASSERT_EQ(address.has_value(), c.dotted.has_value());
    if (address) {
        EXPECT_EQ(zav::dottedAddress(*address), *c.dotted);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AddressConversion,
    ::testing::Values(
        ConversionCase{"192.168.0.10", "192.168.0.10"}, ConversionCase{"10.0.0.010", "10.0.0.8"}, // octal
        ConversionCase{"0x0a.0.0.0x1f", "10.0.0.31"}, ConversionCase{"10.1", "10.0.0.1"}, // the last part fills out
        ConversionCase{"167772161", "10.0.0.1"}, ConversionCase{"0.0.0.0", "0.0.0.0"},
        ConversionCase{"255.255.255.255", std::nullopt}, ConversionCase{"0xffffffff", std::nullopt},
        ConversionCase{"", std::nullopt}, ConversionCase{" 10.0.0.1", std::nullopt},
        // Nothing may follow an address: not a blank, a line or words.
        ConversionCase{"10.0.0.1 ", std::nullopt}, ConversionCase{"10.0.0.1\t", std::nullopt},
        ConversionCase{"10.0.0.1\nport=4444", std::nullopt}, ConversionCase{"10.0.0.1 <b>junk</b>", std::nullopt},
        ConversionCase{"10.0.0.1\r\n", std::nullopt}, ConversionCase{"10.0.0.1x", std::nullopt},
        ConversionCase{"10.0.0.256", std::nullopt}, ConversionCase{"10.0.0.08", std::nullopt}, // 8 is no octal digit
        ConversionCase{"ANY", std::nullopt}));

} // namespace

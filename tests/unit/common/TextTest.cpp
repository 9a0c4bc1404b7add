#include "common/Text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

TEST(ToLower, LowersOnlyTheAsciiCapitals)
{
    EXPECT_EQ(common::toLower("Zib-SONDRIK.One"), "zib-sondrik.one");
    // '@' and '[' border 'A' and 'Z'; bytes above 127 (Latin-1 capitals among them) stay.
    EXPECT_EQ(common::toLower("@AZ[`az{"), "@az[`az{");
    EXPECT_EQ(common::toLower("\xC4\xD6\xDC\xFF\x80"), "\xC4\xD6\xDC\xFF\x80");
    EXPECT_EQ(common::toLower("A\0B"s), "a\0b"s);
}

TEST(ToLower, ChangesNoOtherOfThe256ByteValues)
{
    std::string every(256, '\0');
    for (int b = 0; b < 256; ++b)
        every[static_cast<std::size_t>(b)] = static_cast<char>(b);
    const std::string lower = common::toLower(every);
    ASSERT_EQ(lower.size(), 256u);
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(static_cast<unsigned char>(lower[static_cast<std::size_t>(b)]), b >= 'A' && b <= 'Z' ? b + 32 : b)
            << "byte " << b;
}

struct TrimCase {
    std::string input;
    std::string expected;
};

void PrintTo(const TrimCase& c, std::ostream* os)
{
    *os << ::testing::PrintToString(c.input);
}

class Trim : public ::testing::TestWithParam<TrimCase> {};

TEST_P(Trim, RemovesSpaceTabCrLfAtBothEnds)
{
    EXPECT_EQ(common::trim(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, Trim,
                         ::testing::Values(TrimCase{"", ""}, TrimCase{"abc", "abc"},
                                           TrimCase{" \t\r\nabc\n\r\t ", "abc"},
                                           TrimCase{"a b\tc", "a b\tc"}, // inner blanks stay
                                           TrimCase{" \t\r\n \t", ""},
                                           TrimCase{"\vabc\f", "\vabc\f"}, // other controls stay
                                           TrimCase{" \v ", "\v"}, TrimCase{"\0 x"s, "\0 x"s}));

struct SplitCase {
    std::string input;
    char separator;
    bool found;
    std::string left;
    std::string right;
};

void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << ::testing::PrintToString(c.input) << " at '" << c.separator << "'";
}

class SplitAt : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitAt, GivesTrimmedPartsAroundTheFirstSeparator)
{
    const SplitCase& c = GetParam();
    std::string left = "untouched-left";
    std::string right = "untouched-right";
    EXPECT_EQ(common::splitAt(c.input, c.separator, left, right), c.found);
    EXPECT_EQ(left, c.found ? c.left : "untouched-left");
    EXPECT_EQ(right, c.found ? c.right : "untouched-right");
}

INSTANTIATE_TEST_SUITE_P(Cases, SplitAt,
                         ::testing::Values(SplitCase{"zib-sondrik.one", '-', true, "zib", "sondrik.one"},
                                           SplitCase{"a-b-c", '-', true, "a", "b-c"},
                                           SplitCase{" name \t= value \r", '=', true, "name", "value"},
                                           SplitCase{"=", '=', true, "", ""}, SplitCase{"key=", '=', true, "key", ""},
                                           SplitCase{"=value", '=', true, "", "value"},
                                           SplitCase{"no separator", '=', false, "", ""},
                                           SplitCase{"", '.', false, "", ""}));

TEST(Trim, BlanksOnlyLeavesLineEndsAndTrimsEachEndAlone)
{
    EXPECT_EQ(common::trim(" \thub,\n\t ", common::isBlank), "hub,\n");
    EXPECT_EQ(common::trimStart(" \t a b \t", common::isBlank), "a b \t");
    EXPECT_EQ(common::trimEnd(" \t a b \t", common::isBlank), " \t a b");
    EXPECT_EQ(common::trim(" \t ", common::isBlank), "");
}

TEST(CaseBlindComparison, TakesOnlyTheAsciiLettersAsEqual)
{
    EXPECT_TRUE(common::equalsIgnoringCase("MERROW.EXE", "merrow.exe"));
    EXPECT_TRUE(common::equalsIgnoringCase("", ""));
    EXPECT_FALSE(common::equalsIgnoringCase("merrow", "merrow.exe"));
    EXPECT_FALSE(common::equalsIgnoringCase("@[", "`{"));     // the neighbours of A and Z differ by 0x20 too
    EXPECT_FALSE(common::equalsIgnoringCase("\xC4", "\xE4")); // Latin-1 capitals are no letters here
    EXPECT_TRUE(common::startsWithIgnoringCase("DWORD:00000001", "dword:"));
    EXPECT_FALSE(common::startsWithIgnoringCase("dw", "dword:"));
}

TEST(CaseBlindComparison, OrdersAsTheLoweredTextsWouldOrder)
{
    EXPECT_TRUE(common::lessIgnoringCase("Alpha", "beta"));
    EXPECT_FALSE(common::lessIgnoringCase("beta", "Alpha"));
    EXPECT_FALSE(common::lessIgnoringCase("ZAV", "zav"));
    EXPECT_FALSE(common::lessIgnoringCase("zav", "ZAV"));
    EXPECT_TRUE(common::lessIgnoringCase("Zav", "zavx")); // a prefix first
    EXPECT_TRUE(common::lessIgnoringCase("_", "a"));      // '_' (0x5F) lies below 'a', above 'A'
    EXPECT_TRUE(common::lessIgnoringCase("z", "\xC4"));   // bytes compare as unsigned
}

TEST(SplitList, CutsAtEverySeparatorKeepingEmptyAndUntrimmedPieces)
{
    using Pieces = std::vector<std::string_view>;
    EXPECT_EQ(common::splitList("10.0.0.1,10.0.0.2"), (Pieces{"10.0.0.1", "10.0.0.2"}));
    EXPECT_EQ(common::splitList("a,,b"), (Pieces{"a", "", "b"}));
    EXPECT_EQ(common::splitList(" a , b "), (Pieces{" a ", " b "}));
    EXPECT_EQ(common::splitList(","), (Pieces{"", ""}));
    EXPECT_EQ(common::splitList(""), (Pieces{""}));
    EXPECT_EQ(common::splitList("a.b", '.'), (Pieces{"a", "b"}));
}

struct NumberCase {
    std::string text;
    std::int32_t number;
};

void PrintTo(const NumberCase& c, std::ostream* os)
{
    *os << ::testing::PrintToString(c.text);
}

class CappedInt32 : public ::testing::TestWithParam<NumberCase> {};

TEST_P(CappedInt32, ReadsAsAtolAndHoldsAtTheLimits)
{
    EXPECT_EQ(common::cappedInt32(GetParam().text), GetParam().number);
}

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

INSTANTIATE_TEST_SUITE_P(
    Cases, CappedInt32,
    ::testing::Values(NumberCase{"3865", 3865}, NumberCase{"", 0}, NumberCase{"abc", 0}, NumberCase{"12abc", 12},
                      NumberCase{" \t\n\v\f\r+7", 7}, NumberCase{"-42", -42}, NumberCase{"+-5", 0},
                      NumberCase{"--5", 0}, NumberCase{"- 5", 0}, NumberCase{"x5", 0},
                      NumberCase{"\x85"
                                 "5",
                                 0},
                      NumberCase{"0009", 9}, NumberCase{"2147483647", kMax}, NumberCase{"2147483648", kMax},
                      NumberCase{"-2147483648", kMin}, NumberCase{"-2147483649", kMin}, NumberCase{"4294967296", kMax},
                      NumberCase{"-99999999999999999999999", kMin}, NumberCase{"99999999999999999999999 7", kMax}));

TEST(WholeNumber, TakesOnlyDigitsAndTheWholeText)
{
    EXPECT_EQ(common::wholeNumber<std::uint32_t>("1000"), 1000u);
    EXPECT_EQ(common::wholeNumber<std::uint32_t>("0F19", 16), 0xF19u);
    EXPECT_EQ(common::wholeNumber<std::uint32_t>("ffffffff", 16), 0xFFFFFFFFu);
    EXPECT_EQ(common::wholeNumber<std::uint64_t>("18446744073709551615"), std::numeric_limits<std::uint64_t>::max());
    for (const char* refused : {"", " 1", "1 ", "+1", "-1", "0x1f", "1f", "12,"})
        EXPECT_EQ(common::wholeNumber<std::uint32_t>(refused), std::nullopt) << refused;
    EXPECT_EQ(common::wholeNumber<std::uint32_t>("100000000", 16), std::nullopt); // beyond the range
    EXPECT_EQ(common::wholeNumber<std::uint64_t>("18446744073709551616"), std::nullopt);
}

} // namespace

/*
 * Checks three text helpers by their results alone. toLower must change only the 26 ASCII capitals
 * and nothing else. trim strips space, tab, CR and LF from both ends and no other byte. splitAt
 * cuts at the first separator, trims both sides and writes its outputs only when it finds the
 * separator. Each parameterized case carries an input and its expected result, and PrintTo names
 * the case by its input in gtest's output.
 */
#include "zav/TextUtil.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using namespace std::string_literals;

TEST(ToLower, LowersOnlyTheAsciiCapitals)
{
    EXPECT_EQ(zav::toLower("Zib-SONDRIK.One"), "zib-sondrik.one");
    // '@' and '[' border 'A' and 'Z'; bytes above 127 (Latin-1 capitals among them) stay.
    EXPECT_EQ(zav::toLower("@AZ[`az{"), "@az[`az{");
    EXPECT_EQ(zav::toLower("\xC4\xD6\xDC\xFF\x80"), "\xC4\xD6\xDC\xFF\x80");
    // The s literal keeps the embedded NUL in the string's length, so this checks that toLower
    // runs over the whole string and does not stop at the NUL.
    EXPECT_EQ(zav::toLower("A\0B"s), "a\0b"s);
}

TEST(ToLower, ChangesNoOtherOfThe256ByteValues)
{
    // Index b holds byte b, so one call covers every byte value. Only 65 to 90 may move, by 32:
    // 'A' (65) becomes 'a' (97), while '@' (64) and '[' (91) stay as they are.
    std::string every(256, '\0');
    for (int b = 0; b < 256; ++b)
        every[static_cast<std::size_t>(b)] = static_cast<char>(b);
    const std::string lower = zav::toLower(every);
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
    EXPECT_EQ(zav::trim(GetParam().input), GetParam().expected);
}

// The case " \v " gives "\v" because trim strips the spaces on both sides and then stops at \v,
// which it does not treat as a blank. In "\0 x" the leading NUL shields the space in the same way.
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
    // Both outputs start as markers, so a call that finds no separator can be seen to write to
    // neither of them.
    std::string left = "untouched-left";
    std::string right = "untouched-right";
    EXPECT_EQ(zav::splitAt(c.input, c.separator, left, right), c.found);
    EXPECT_EQ(left, c.found ? c.left : "untouched-left");
    EXPECT_EQ(right, c.found ? c.right : "untouched-right");
}

// Only the first separator cuts, so "a-b-c" gives "a" and "b-c". Both sides are trimmed, and
// either side may come out empty. An input without the separator, the empty input included, gives
// false and leaves both outputs alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitAt,
    ::testing::Values(SplitCase{"zib-sondrik.one", '-', true, "zib", "sondrik.one"},
                      SplitCase{"a-b-c", '-', true, "a", "b-c"},
                      SplitCase{" name \t= value \r", '=', true, "name", "value"},
                      SplitCase{"=", '=', true, "", ""}, SplitCase{"key=", '=', true, "key", ""},
                      SplitCase{"=value", '=', true, "", "value"},
                      SplitCase{"no separator", '=', false, "", ""}, SplitCase{"", '.', false, "", ""}));

} // namespace

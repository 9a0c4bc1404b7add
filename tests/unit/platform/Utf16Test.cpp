// The store's UTF-16LE conversion: text of every plane both ways, and any 8-bit string through a
// UTF-16 file and back unchanged.
#include "platform/regfile/Utf16.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf16, ConvertsEveryPlaneBothWays)
{
    const std::string text = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"; // A, e acute, euro sign, an emoji
    const std::string wide("A\0\xE9\0\xAC\x20\x3D\xD8\x00\xDE", 10);
    EXPECT_EQ(platform::utf8ToUtf16le(text), wide);
    EXPECT_EQ(platform::utf16leToUtf8(wide), text);
}

TEST(Utf16, AnyByteStringSurvivesTheRoundTrip)
{
    std::string everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte.push_back(static_cast<char>(b));
    for (const std::string& bytes : {everyByte, std::string("\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80\xE2\x82")})
        EXPECT_EQ(platform::utf16leToUtf8(platform::utf8ToUtf16le(bytes)), bytes);
}

TEST(Utf16, BrokenUtf16BecomesReplacementCharactersAndAnOddByteIsDropped)
{
    EXPECT_EQ(platform::utf16leToUtf8(std::string("\x00\xD8\x41\x00\x42", 5)), "\xEF\xBF\xBD"
                                                                               "A");
}

} // namespace

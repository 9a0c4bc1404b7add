#include "common/ControlCharacters.h"

#include <gtest/gtest.h>

namespace {

struct EscapeCase {
    const char* description;
    std::string text;
    std::string shown;
};

void PrintTo(const EscapeCase& c, std::ostream* os)
{
    *os << c.description;
}

class ControlCharacters : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(ControlCharacters, AreShownAsHexAndUtf8TextStaysReadable)
{
    EXPECT_EQ(common::escapeControlCharacters(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ControlCharacters,
    ::testing::Values(EscapeCase{"plain text", "zavhub 1.0 (x86_64) ~\\", "zavhub 1.0 (x86_64) ~\\"},
                      EscapeCase{"nothing", "", ""},
                      EscapeCase{"C0 controls and DEL", std::string("a\tb\nc\x1b[2J\r\x7f\0z", 13),
                                 "a\\x09b\\x0ac\\x1b[2J\\x0d\\x7f\\x00z"},
                      EscapeCase{"a raw CSI byte",
                                 "\x9b"
                                 "31mred",
                                 "\\x9b31mred"},
                      EscapeCase{"CSI as UTF-8 (U+009B)",
                                 "\xc2\x9b"
                                 "2J",
                                 "\\xc2\\x9b2J"},
                      EscapeCase{"the first and last C1 characters", "\xc2\x80|\xc2\x9f", "\\xc2\\x80|\\xc2\\x9f"},
                      EscapeCase{"the first character after C1 (no-break space)",
                                 "a\xc2\xa0"
                                 "b",
                                 "a\xc2\xa0"
                                 "b"},
                      EscapeCase{"UTF-8 letters, some ending in C1-like bytes",
                                 "Gr\xc3\xbc\xc3\x9f"
                                 "e \xe2\x82\xac \xe6\x97\xa5 \xf0\x9f\x98\x80",
                                 "Gr\xc3\xbc\xc3\x9f"
                                 "e \xe2\x82\xac \xe6\x97\xa5 \xf0\x9f\x98\x80"},
                      EscapeCase{"a Latin-1 byte", "caf\xe9", "caf\\xe9"},
                      EscapeCase{"a sequence cut short at the end", "x\xe2\x82", "x\\xe2\\x82"},
                      EscapeCase{"a lead byte before ASCII",
                                 "\xc3"
                                 "A",
                                 "\\xc3"
                                 "A"},
                      EscapeCase{"an overlong form of CSI", "\xc1\x9b", "\\xc1\\x9b"},
                      EscapeCase{"an overlong three-byte form", "\xe0\x82\x9b", "\\xe0\\x82\\x9b"},
                      EscapeCase{"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
                      EscapeCase{"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
                      EscapeCase{"a stray continuation byte",
                                 "\x80"
                                 "a",
                                 "\\x80"
                                 "a"}));

} // namespace

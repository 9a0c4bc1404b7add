/*
 * Checks zavMsg and zavMsgItem through their public calls: creating a message, the field setters
 * that validate and lowercase, dropping a parsed message's cached text, refusing line feeds,
 * carriage returns and NULs, matching item names without regard to case, and cutting long values
 * into pieces of at most 128 characters. fieldsOf and textOf turn a message's state into one
 * string that a test can compare. The expected strings read type, hop, source, target, schema
 * class, schema type and items, split by '|', with each item shown as its name followed by its
 * values in brackets.
 */
#include "zav/zavMsg.h"
#include "zav/MessageText.h"

#include "MessageFields.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

TEST(NewMessage, HasHopOneAndNothingElse)
{
    // A new message starts with one reference, hop 1, every other field empty and no items.
    const zav::Ref<zav::zavMsg> msg(new zav::zavMsg);
    EXPECT_EQ(msg->getRefCount(), 1u);
    EXPECT_EQ(fieldsOf(*msg), "|1|||||");
    EXPECT_TRUE(msg->getItems().empty());
}

TEST(CreateMessage, SetsTheFiveFieldsThroughTheSetters)
{
    // Each field is lowercased on its way in, so "ZAV-CMND" is stored as "zav-cmnd" and
    // "Zib-Sondrik.One" as "zib-sondrik.one".
    const auto msg = zav::createMessage("ZAV-CMND", "Zib-Sondrik.One", "*", "HBeat", "Request");
    EXPECT_EQ(fieldsOf(*msg), "zav-cmnd|1|zib-sondrik.one|*|hbeat|request|");
}

TEST(CreateMessage, LeavesRefusedFieldsEmptyAndStillGivesTheMessage)
{
    // Each argument here is one that its setter refuses: an unknown type, a source without '-', a
    // target that is neither '*' nor an address, an empty schema class and a schema type over
    // eight characters. The message still comes back with one reference, and every refused field
    // stays empty.
    const auto msg = zav::createMessage("zav-none", "zibsondrik.one", "all", "", "toolongtype");
    ASSERT_TRUE(msg);
    EXPECT_EQ(msg->getRefCount(), 1u);
    EXPECT_EQ(fieldsOf(*msg), "|1|||||");
}

// Each case changes a message that was parsed from a text with CR LF line ends. Its cached text is
// that received text, so a text built afresh (LF only, NUL counted) shows that the change dropped
// the cache, whether or not the setter took the value.
const char* const kParsedText = "zav-trig\r\n{\r\nhop=3\r\nsource=abc-dev.inst\r\ntarget=abc-dev.inst\r\n"
                                "}\r\ncls.typ\r\n{\r\n}\r\n";
// These are the fields the parse of kParsedText must yield. A case whose fieldsAfter is empty
// expects them unchanged.
const char* const kParsedFields = "zav-trig|3|abc-dev.inst|abc-dev.inst|cls|typ|";

struct ChangeCase {
    const char* what;
    std::function<bool(zav::zavMsg&)> change;
    bool accepted;
    std::string fieldsAfter; // empty: unchanged
};

void PrintTo(const ChangeCase& c, std::ostream* os)
{
    *os << c.what;
}

class MessageChange : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(MessageChange, StoresOrRefusesTheValueAndAlwaysDropsTheCachedText)
{
    const ChangeCase& c = GetParam();
    const auto msg = zav::parseMessage(kParsedText);
    ASSERT_TRUE(msg);
    ASSERT_EQ(textOf(*msg) + '\n', kParsedText); // kept through the closing line's CR

    EXPECT_EQ(c.change(*msg), c.accepted);
    EXPECT_EQ(fieldsOf(*msg), c.fieldsAfter.empty() ? kParsedFields : c.fieldsAfter);
    // The rebuilt text must hold no CR, which shows it was not the cached CR LF text. Its size
    // must be one more than the length up to the first NUL, so exactly one NUL ends it and counts
    // in the size.
    const std::string rebuilt = textOf(*msg);
    EXPECT_EQ(rebuilt.find('\r'), std::string::npos) << rebuilt;
    EXPECT_EQ(rebuilt.size(), std::char_traits<char>::length(rebuilt.c_str()) + 1);
    EXPECT_TRUE(rebuilt.ends_with("}\n\0"s)) << rebuilt;
}

using Msg = zav::zavMsg;
// zavMsg::addValue gives no result, so this wrapper always reports acceptance. For its cases only
// fieldsAfter shows whether a value was stored.
bool addValue(Msg& m, const char* name, const std::string& value)
{
    m.addValue(name, value, ',');
    return true;
}

// Hop is taken from 0 to 9. A source needs a '-' and a '.', with vendor and device of 1 to 8
// characters and an instance of 1 to 16, as in the widths 8, 8 and 16 of
// "abcdefgh-abcdefgh.abcdefghijklmnop". The parts are measured after trimming, but the address is
// stored whole, blanks included. A target is '*' or an address. Schema class and schema type take
// 1 to 8 characters.
INSTANTIATE_TEST_SUITE_P(
    Setters, MessageChange,
    ::testing::Values(
        ChangeCase{"type in capitals", [](Msg& m) { return m.setMsgType("ZAV-STAT"); }, true,
                   "zav-stat|3|abc-dev.inst|abc-dev.inst|cls|typ|"},
        ChangeCase{"type zav-cmnd", [](Msg& m) { return m.setMsgType("zav-cmnd"); }, true,
                   "zav-cmnd|3|abc-dev.inst|abc-dev.inst|cls|typ|"},
        ChangeCase{"type mixed case", [](Msg& m) { return m.setMsgType("Zav-Trig"); }, true, ""},
        ChangeCase{"unknown type", [](Msg& m) { return m.setMsgType("zav-xxxx"); }, false, ""},
        ChangeCase{"empty type", [](Msg& m) { return m.setMsgType(""); }, false, ""},
        ChangeCase{"type with a blank", [](Msg& m) { return m.setMsgType(" zav-stat"); }, false, ""},
        ChangeCase{"hop 0", [](Msg& m) { return m.setHop(0); }, true, "zav-trig|0|abc-dev.inst|abc-dev.inst|cls|typ|"},
        ChangeCase{"hop 9", [](Msg& m) { return m.setHop(9); }, true, "zav-trig|9|abc-dev.inst|abc-dev.inst|cls|typ|"},
        ChangeCase{"hop 10", [](Msg& m) { return m.setHop(10); }, false, ""},
        ChangeCase{"hop all ones", [](Msg& m) { return m.setHop(0xFFFFFFFFu); }, false, ""},
        ChangeCase{"source in capitals", [](Msg& m) { return m.setSource("Zib-SONDRIK.One"); }, true,
                   "zav-trig|3|zib-sondrik.one|abc-dev.inst|cls|typ|"},
        ChangeCase{"source of the longest parts",
                   [](Msg& m) { return m.setSource("abcdefgh-abcdefgh.abcdefghijklmnop"); }, true,
                   "zav-trig|3|abcdefgh-abcdefgh.abcdefghijklmnop|abc-dev.inst|cls|typ|"},
        ChangeCase{"9-character vendor", [](Msg& m) { return m.setSource("abcdefghi-dev.one"); }, false, ""},
        ChangeCase{"9-character device", [](Msg& m) { return m.setSource("zib-abcdefghi.one"); }, false, ""},
        ChangeCase{"17-character instance", [](Msg& m) { return m.setSource("zib-dev.abcdefghijklmnopq"); }, false, ""},
        ChangeCase{"source without -", [](Msg& m) { return m.setSource("zibsondrik.one"); }, false, ""},
        ChangeCase{"source without .", [](Msg& m) { return m.setSource("zib-sondrikone"); }, false, ""},
        ChangeCase{"empty instance", [](Msg& m) { return m.setSource("zib-sondrik."); }, false, ""},
        ChangeCase{"empty vendor", [](Msg& m) { return m.setSource("-sondrik.one"); }, false, ""},
        ChangeCase{"empty device", [](Msg& m) { return m.setSource("zib-.one"); }, false, ""},
        ChangeCase{"nothing after -", [](Msg& m) { return m.setSource("zib-"); }, false, ""},
        ChangeCase{"vendor with . and device with -", [](Msg& m) { return m.setSource("a.b-c-d.e"); }, true,
                   "zav-trig|3|a.b-c-d.e|abc-dev.inst|cls|typ|"},
        ChangeCase{"parts counted trimmed, address stored whole",
                   [](Msg& m) { return m.setSource(" abcdefgh - Dev . one "); }, true,
                   "zav-trig|3| abcdefgh - dev . one |abc-dev.inst|cls|typ|"},
        ChangeCase{"target *", [](Msg& m) { return m.setTarget("*"); }, true, "zav-trig|3|abc-dev.inst|*|cls|typ|"},
        ChangeCase{"target address", [](Msg& m) { return m.setTarget("Zib-Sondrik.One"); }, true,
                   "zav-trig|3|abc-dev.inst|zib-sondrik.one|cls|typ|"},
        ChangeCase{"target * with a blank", [](Msg& m) { return m.setTarget(" *"); }, false, ""},
        ChangeCase{"target word", [](Msg& m) { return m.setTarget("all"); }, false, ""},
        ChangeCase{"empty schema class", [](Msg& m) { return m.setSchemaClass(""); }, false, ""},
        ChangeCase{"9-character schema class", [](Msg& m) { return m.setSchemaClass("abcdefghi"); }, false, ""},
        ChangeCase{"8-character schema class", [](Msg& m) { return m.setSchemaClass("abcdefgh"); }, true,
                   "zav-trig|3|abc-dev.inst|abc-dev.inst|abcdefgh|typ|"},
        ChangeCase{"schema class in capitals", [](Msg& m) { return m.setSchemaClass("HBEAT"); }, true,
                   "zav-trig|3|abc-dev.inst|abc-dev.inst|hbeat|typ|"},
        ChangeCase{"schema class with .", [](Msg& m) { return m.setSchemaClass("a.b"); }, true,
                   "zav-trig|3|abc-dev.inst|abc-dev.inst|a.b|typ|"},
        ChangeCase{"empty schema type", [](Msg& m) { return m.setSchemaType(""); }, false, ""},
        ChangeCase{"9-character schema type", [](Msg& m) { return m.setSchemaType("abcdefghi"); }, false, ""},
        ChangeCase{"schema type in capitals", [](Msg& m) { return m.setSchemaType("APP"); }, true,
                   "zav-trig|3|abc-dev.inst|abc-dev.inst|cls|app|"},
        ChangeCase{"value added", [](Msg& m) { return addValue(m, "Port", "50000"); }, true,
                   "zav-trig|3|abc-dev.inst|abc-dev.inst|cls|typ|port[50000]"},
        ChangeCase{"long value that stores nothing", [](Msg& m) { return addValue(m, "list", std::string(129, 'x')); },
                   true, "zav-trig|3|abc-dev.inst|abc-dev.inst|cls|typ|list"}));

// A line feed or carriage return would end the field's line in the text and start one of the
// caller's choosing; a NUL would end the text for every reader. Each setter refuses them.
INSTANTIATE_TEST_SUITE_P(
    LineBreakers, MessageChange,
    ::testing::Values(
        ChangeCase{"source with a line feed", [](Msg& m) { return m.setSource("zib-sondrik.one\nhop=9"); }, false, ""},
        ChangeCase{"source with a carriage return in the vendor",
                   [](Msg& m) { return m.setSource("zib\r-sondrik.one"); }, false, ""},
        ChangeCase{"source with a NUL", [](Msg& m) { return m.setSource("zib-sondrik.o\0ne"s); }, false, ""},
        ChangeCase{"target with a line feed", [](Msg& m) { return m.setTarget("zib-sondrik.one\n"); }, false, ""},
        ChangeCase{"schema class with a line feed", [](Msg& m) { return m.setSchemaClass("a\nb"); }, false, ""},
        ChangeCase{"schema type with a carriage return", [](Msg& m) { return m.setSchemaType("app\r"); }, false, ""},
        ChangeCase{"schema type with a NUL", [](Msg& m) { return m.setSchemaType("a\0b"s); }, false, ""},
        ChangeCase{"source with a vertical tab is still taken", [](Msg& m) { return m.setSource("zib-sondrik.o\vne"); },
                   true, "zav-trig|3|zib-sondrik.o\vne|abc-dev.inst|cls|typ|"}));

struct RefusedValueCase {
    const char* what;
    std::string name;
    std::string value;
};

void PrintTo(const RefusedValueCase& c, std::ostream* os)
{
    *os << c.what;
}

class RefusedValue : public ::testing::TestWithParam<RefusedValueCase> {};

// addValue gives no result: a refused name or value leaves the body as it was, without a new
// item (an empty item would be written as nothing, but would still show in the message).
TEST_P(RefusedValue, StoresNothingAndAddsNoItem)
{
    const RefusedValueCase& c = GetParam();
    // The body already holds Port, so a refused value for "PORT" can be seen to leave that item
    // and its single value alone. The expected text writes the name lowercased and ends in one
    // counted NUL.
    const auto msg = zav::parseMessage("zav-stat\n{\nhop=1\nsource=acme-lamp.hall\ntarget=*\n}\nhbeat.app\n{\n"
                                       "Port=50001\n}\n");
    ASSERT_TRUE(msg);
    msg->addValue(c.name, c.value, ',');
    EXPECT_EQ(fieldsOf(*msg), "zav-stat|1|acme-lamp.hall|*|hbeat|app|port[50001]");
    EXPECT_EQ(textOf(*msg), "zav-stat\n{\nhop=1\nsource=acme-lamp.hall\ntarget=*\n}\nhbeat.app\n{\n"
                            "port=50001\n}\n\0"s);
}

// The last case is 201 characters with a comma at 100. Its first cut would be valid, but its rest
// holds a line feed, so nothing at all is stored, not even the first piece.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedValue,
    ::testing::Values(RefusedValueCase{"line feed in the value of a new item", "version", "1.0\nport=4444"},
                      RefusedValueCase{"line feed in the value of an item there", "PORT", "50002\n"},
                      RefusedValueCase{"carriage return in the value", "port", "1\r2"},
                      RefusedValueCase{"NUL in the value", "port", "1\0}"s},
                      RefusedValueCase{"line feed in the name", "remote-ip\nport", "1"},
                      RefusedValueCase{"carriage return ending the name", "port\r", "1"},
                      RefusedValueCase{"NUL in the name", "po\0rt"s, "1"},
                      RefusedValueCase{"line feed past the first cut of a long list", std::string("list"),
                                       std::string(100, 'x') + "," + std::string(100, 'y') + "\n"}));

// At the level of a single item, the result is false and only "first" remains. The 100 x's before
// the comma are not stored, because a CR lies later in the same value.
TEST(MessageItems, AnItemRefusesAValueThatBreaksALineWhole)
{
    zav::zavMsgItem item("list");
    ASSERT_TRUE(item.addValue("first", ','));
    EXPECT_FALSE(item.addValue(std::string(100, 'x') + "," + std::string(100, 'y') + "\r", ','));
    EXPECT_FALSE(item.addValue("a\nb", ','));
    EXPECT_EQ(item.getValues(), std::vector<std::string>{"first"});
}

// Names are lowercased when stored, so "Command" and "command" fill one item named "command",
// keeping their values in the order added. getValue with an index past the last value, or with an
// unknown name, gives "".
TEST(MessageItems, NamesInAnyLetterCaseShareOneItem)
{
    const auto msg = zav::createMessage("zav-cmnd", "zib-sondrik.one", "*", "hbeat", "request");
    msg->addValue("Command", "first", ',');
    msg->addValue("port", "1", ',');
    msg->addValue("command", "second", ',');
    EXPECT_EQ(fieldsOf(*msg), "zav-cmnd|1|zib-sondrik.one|*|hbeat|request|command[first][second] port[1]");

    EXPECT_EQ(msg->getValue("COMMAND", 0), "first");
    EXPECT_EQ(msg->getValue("COMMAND", 1), "second");
    EXPECT_EQ(msg->getValue("command", 2), "");
    EXPECT_EQ(msg->getValue("nosuch", 0), "");
    ASSERT_NE(msg->findItem("cOMMAND"), nullptr);
    EXPECT_EQ(msg->findItem("cOMMAND")->getName(), "command");
    EXPECT_EQ(msg->findItem("nosuch"), nullptr);
}

// A value of the given length whose characters show where a cut fell ('a' to 'z' over and over),
// with separators at the given positions.
std::string valueWithSeparators(std::size_t length, std::vector<std::size_t> at, char separator = ',')
{
    // The characters cycle 'a' to 'z' by index, and separators then overwrite the listed
    // positions. For example, length 5 with a separator at {2} gives "ab,de".
    std::string value(length, ' ');
    for (std::size_t i = 0; i < length; ++i)
        value[i] = static_cast<char>('a' + i % 26);
    for (std::size_t position : at)
        value[position] = separator;
    return value;
}

// whole is addValue's expected result, and values are the pieces expected to be stored, in order.
struct LongValueCase {
    const char* what;
    std::string value;
    char separator;
    bool whole;
    std::vector<std::string> values;
};

void PrintTo(const LongValueCase& c, std::ostream* os)
{
    *os << c.what;
}

class LongValue : public ::testing::TestWithParam<LongValueCase> {};

TEST_P(LongValue, IsCutAtSeparatorsIntoValuesOfAtMost128)
{
    const LongValueCase& c = GetParam();
    zav::zavMsgItem item("list");
    EXPECT_EQ(item.addValue(c.value, c.separator), c.whole);
    EXPECT_EQ(item.getValues(), c.values);
}

const std::string k200 = valueWithSeparators(200, {100, 150});
const std::string k258 = valueWithSeparators(258, {128, 257});
const std::string k300 = valueWithSeparators(300, {100});
const std::string k129Semi = valueWithSeparators(129, {5, 100}, ';');

// A value over 128 characters is cut at the last separator at index 128 or below, and cutting
// repeats while the rest is still over 128. k200 is cut at 100, which leaves 99 characters that
// stay whole, the comma at 150 included. k258 is cut at 128, then 129 characters remain, which are
// cut at their own index 128, leaving "". k300 keeps its first 100 characters but returns false,
// because the 199 that remain have no separator.
INSTANTIATE_TEST_SUITE_P(
    Cases, LongValue,
    ::testing::Values(
        LongValueCase{"empty", "", ',', true, {""}},
        LongValueCase{"128 with separators stays whole",
                      valueWithSeparators(128, {10, 127}),
                      ',',
                      true,
                      {valueWithSeparators(128, {10, 127})}},
        LongValueCase{"129 with the separator at 128",
                      valueWithSeparators(129, {128}),
                      ',',
                      true,
                      {valueWithSeparators(128, {}), ""}},
        LongValueCase{"129 with the separator at 0",
                      valueWithSeparators(129, {0}),
                      ',',
                      true,
                      {"", valueWithSeparators(129, {}).substr(1)}},
        LongValueCase{"129 without a separator", std::string(129, 'x'), ',', false, {}},
        LongValueCase{"200 with separators at 100 and 150", k200, ',', true, {k200.substr(0, 100), k200.substr(101)}},
        LongValueCase{"258 cut twice", k258, ',', true, {k258.substr(0, 128), k258.substr(129, 128), ""}},
        LongValueCase{"300 whose rest lacks a separator keeps the first cut", k300, ',', false, {k300.substr(0, 100)}},
        LongValueCase{
            "only the given separator cuts", k129Semi, ';', true, {k129Semi.substr(0, 100), k129Semi.substr(101)}}));

// A first value that stores nothing still creates the item, so findItem finds it, but the item has
// no values and getValue at index 0 gives "".
TEST(MessageItems, AnItemWhoseFirstValueStoresNothingStaysWithoutValues)
{
    const auto msg = zav::createMessage("zav-cmnd", "zib-sondrik.one", "*", "hbeat", "request");
    msg->addValue("list", std::string(129, 'x'), ',');
    ASSERT_NE(msg->findItem("list"), nullptr);
    EXPECT_TRUE(msg->findItem("list")->getValues().empty());
    EXPECT_EQ(msg->getValue("list", 0), "");
}

} // namespace

#include "zav/MessageText.h"
#include "zav/zavMsg.h"

#include "MessageFields.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace {

using namespace std::string_literals;

const std::string kRequestText =
    "zav-cmnd\n{\nhop=1\nsource=zib-sondrik.one\ntarget=*\n}\nhbeat.request\n{\ncommand=request\n}\n";
const std::string kHeader = "zav-cmnd\n{\nhop=1\nsource=zib-sondrik.one\ntarget=*\n}\n";
const std::string kSchema = "hbeat.request\n{\n";
const std::string kRejected = "rejected";

zav::Ref<zav::zavMsg> request()
{
    auto msg = zav::createMessage("zav-cmnd", "zib-sondrik.one", "*", "hbeat", "request");
    msg->addValue("command", "request", ',');
    return msg;
}

zav::Ref<zav::zavMsg> heartbeat()
{
    auto msg = zav::createMessage("zav-stat", "zib-sondrik.one", "*", "hbeat", "app");
    msg->addValue("interval", "5", ',');
    msg->addValue("port", "50000", ',');
    msg->addValue("remote-ip", "192.168.0.10", ',');
    msg->addValue("version", "1.0.0", ',');
    return msg;
}

// The fields of a request from us to everyone, with the given items.
std::string requestFields(const std::string& items)
{
    return "zav-cmnd|1|zib-sondrik.one|*|hbeat|request|" + items;
}

std::string parsedFields(const std::string& text)
{
    const auto msg = zav::parseMessage(text.c_str());
    return msg ? fieldsOf(*msg) : kRejected;
}

// ---- writing ----

TEST(WrittenText, OfTheRequestIsItsExact85CharactersAndANul)
{
    const auto msg = request();
    EXPECT_EQ(textOf(*msg), kRequestText + '\0');
    EXPECT_EQ(kRequestText.size(), 85u);
    EXPECT_EQ(msg->getText().size(), 86u);
}

TEST(WrittenText, OfAMessageWithNothingSetIs33CharactersThatTheParserRejects)
{
    const zav::Ref<zav::zavMsg> msg(new zav::zavMsg);
    const std::string empty = "\n{\nhop=1\nsource=\ntarget=\n}\n.\n{\n}\n";
    EXPECT_EQ(empty.size(), 33u);
    EXPECT_EQ(textOf(*msg), empty + '\0');
    EXPECT_FALSE(zav::parseMessage(msg->getText().data()));
}

TEST(WrittenText, OfTheHeartbeatPutsItemsInOrderAndEachValueOnALine)
{
    const auto msg = heartbeat();
    msg->addValue("Port", "50001", ',');
    EXPECT_EQ(textOf(*msg), "zav-stat\n{\nhop=1\nsource=zib-sondrik.one\ntarget=*\n}\nhbeat.app\n{\n"
                            "interval=5\nport=50000\nport=50001\nremote-ip=192.168.0.10\nversion=1.0.0\n}\n\0"s);
}

TEST(WrittenText, IsBuiltOnceAndReusedUntilTheMessageChanges)
{
    const auto msg = request();
    const auto first = msg->getText();
    const auto second = msg->getText();
    EXPECT_EQ(first.data(), second.data());
    EXPECT_EQ(first.size(), second.size());
    msg->setHop(7);
    EXPECT_NE(textOf(*msg).find("\nhop=7\n"), std::string::npos);
}

// ---- the line readers ----

struct LineCase {
    std::string text;
    std::size_t position;
    std::string line;
    std::size_t next;
};

void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << ::testing::PrintToString(c.text) << " from " << c.position;
}

class ReadLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(ReadLine, GivesTheNextTrimmedLineThatHoldsAnything)
{
    const LineCase& c = GetParam();
    std::string line = "stale";
    EXPECT_EQ(zav::readLine(c.text.c_str(), c.position, line), c.next);
    EXPECT_EQ(line, c.line);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadLine,
                         ::testing::Values(LineCase{"abc\ndef", 0, "abc", 4}, LineCase{"abc\ndef", 4, "def", 7},
                                           LineCase{"abc\ndef", 7, "", 7}, // at the end: empty, same position
                                           LineCase{"a\r\nb", 0, "a", 2},  // just after the carriage return
                                           LineCase{"a\r\nb", 2, "b", 4},  // the line feed left over is skipped
                                           LineCase{"\r\n \t\r\n  x  \r\ny", 0, "x", 12}, // blank lines skipped
                                           LineCase{" \t \n", 0, "", 4}, LineCase{"", 0, "", 0},
                                           LineCase{"\v\n", 0, "\v", 2},   // a vertical tab is not blank
                                           LineCase{"x\0y\n"s, 0, "x", 1}, // nothing past the NUL
                                           LineCase{"abc", 1, "bc", 3}));

struct NameValueCase {
    std::string text;
    std::string name;
    std::string value;
    std::size_t next;
};

void PrintTo(const NameValueCase& c, std::ostream* os)
{
    *os << ::testing::PrintToString(c.text);
}

class ReadNameValue : public ::testing::TestWithParam<NameValueCase> {};

TEST_P(ReadNameValue, SplitsTheLineAtItsFirstEqualsSign)
{
    const NameValueCase& c = GetParam();
    std::string name = "stale";
    std::string value = "kept";
    EXPECT_EQ(zav::readNameValue(c.text.c_str(), 0, name, value), c.next);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(value, c.value);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadNameValue,
                         ::testing::Values(NameValueCase{"name = value\nrest", "name", "value", 13},
                                           NameValueCase{"name\n", "name", "kept", 5},
                                           NameValueCase{" = value", "", "value", 8},
                                           NameValueCase{"a=b=c", "a", "b=c", 5}, NameValueCase{"} = x\n", "}", "x", 6},
                                           NameValueCase{"", "", "kept", 0}));

// ---- parsing ----

struct ParseCase {
    const char* what;
    std::string text;
    std::string fields; // or kRejected
};

void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.what;
}

class ParseMessage : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseMessage, RejectsOrReadsTheFields)
{
    EXPECT_EQ(parsedFields(GetParam().text), GetParam().fields);
}

// The request with other header lines.
std::string withHeader(const std::string& headerLines)
{
    return "zav-cmnd\n{\n" + headerLines + "}\n" + kSchema + "command=request\n}\n";
}

std::string withHop(const std::string& hopLine)
{
    return withHeader(hopLine + "\nsource=zib-sondrik.one\ntarget=*\n");
}

std::string hopFields(const char* hop)
{
    return "zav-cmnd|"s + hop + "|zib-sondrik.one|*|hbeat|request|command[request]";
}

std::string withBody(const std::string& bodyLines)
{
    return kHeader + kSchema + bodyLines;
}

std::string replaced(std::string text, char from, char to)
{
    for (char& c : text)
        if (c == from)
            c = to;
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Rejected, ParseMessage,
    ::testing::Values(
        ParseCase{"empty text", "", kRejected}, ParseCase{"only blank lines", " \r\n\t\n", kRejected},
        ParseCase{"text of a message with nothing set", "\n{\nhop=1\nsource=\ntarget=\n}\n.\n{\n}\n", kRejected},
        ParseCase{"second line not {", "zav-cmnd\n[\nhop=1\n}\nhbeat.request\n{\n}\n", kRejected},
        ParseCase{"second line { with more", "zav-cmnd\n{ hop=1\n}\nhbeat.request\n{\n}\n", kRejected},
        ParseCase{"a vertical tab is no blank line", "zav-cmnd\n\v\n{\nhop=1\n}\nhbeat.request\n{\n}\n", kRejected},
        ParseCase{"unknown header key", withHeader("hop=1\nport=5\n"), kRejected},
        ParseCase{"header key in capitals", withHeader("Hop=1\n"), kRejected},
        ParseCase{"header line without a name", withHeader("=1\n"), kRejected},
        ParseCase{"text ends in the header", "zav-cmnd\n{\nhop=1\nsource=zib-sondrik.one\n", kRejected},
        ParseCase{"line after the schema not {", kHeader + "hbeat.request\ncommand=request\n}\n", kRejected},
        ParseCase{"text ends after the schema", kHeader + "hbeat.request\n", kRejected},
        ParseCase{"schema line missing", kHeader + "{\ncommand=request\n}\n", kRejected},
        ParseCase{"body line without a name", withBody(" = request\n}\n"), kRejected},
        ParseCase{"text ends in the body", withBody("command=request\n"), kRejected},
        ParseCase{"NUL before the body's end", withBody("command=request\n\0}\n"s), kRejected}));

INSTANTIATE_TEST_SUITE_P(
    AcceptedAnyway, ParseMessage,
    ::testing::Values(
        ParseCase{"the request", kRequestText, requestFields("command[request]")},
        ParseCase{"unknown type", "zav-xxxx" + kRequestText.substr(8),
                  "|1|zib-sondrik.one|*|hbeat|request|command[request]"},
        ParseCase{"type in capitals", "ZAV-CMND" + kRequestText.substr(8), requestFields("command[request]")},
        ParseCase{"type line missing", "{\n{\n}\nhbeat.request\n{\n}\n", "|1|||hbeat|request|"},
        ParseCase{"hop 12", withHop("hop=12"), hopFields("1")}, ParseCase{"hop -1", withHop("hop=-1"), hopFields("1")},
        ParseCase{"hop 3 then letters", withHop("hop=3abc"), hopFields("3")},
        ParseCase{"hop without =", withHop("hop"), hopFields("0")},
        ParseCase{"hop empty", withHop("hop="), hopFields("0")},
        ParseCase{"hop +7 among blanks", withHop("  hop  =  +7  "), hopFields("7")},
        ParseCase{"hop -0", withHop("hop=-0"), hopFields("0")},
        ParseCase{"hop after a vertical tab", withHop("hop=\v4"), hopFields("4")},
        ParseCase{"hop beyond 32 bits does not wrap", withHop("hop=4294967297"), hopFields("1")},
        ParseCase{"hop beyond the negative range", withHop("hop=-4294967295"), hopFields("1")},
        ParseCase{"a valid hop then an invalid one", withHop("hop=5\nhop=12"), hopFields("5")},
        ParseCase{"invalid source", withHeader("source=zibsondrik.one\ntarget=*\n"),
                  "zav-cmnd|1||*|hbeat|request|command[request]"},
        ParseCase{"valid source then an invalid one", withHeader("source=zib-sondrik.one\nsource=bad\ntarget=*\n"),
                  requestFields("command[request]")},
        ParseCase{"source twice, the last wins", withHeader("source=abc-def.ghi\nsource=Zib-Sondrik.One\ntarget=*\n"),
                  requestFields("command[request]")},
        ParseCase{"invalid target", withHeader("source=zib-sondrik.one\ntarget=all\n"),
                  "zav-cmnd|1|zib-sondrik.one||hbeat|request|command[request]"},
        ParseCase{"no header keys", withHeader(""), "zav-cmnd|1|||hbeat|request|command[request]"},
        ParseCase{"header keys in another order", withHeader("target=*\nsource=zib-sondrik.one\nhop=2\n"),
                  hopFields("2")},
        ParseCase{"} with a value closes the header", "zav-cmnd\n{\nhop=1\n} = x\n" + kSchema + "command=request\n}\n",
                  "zav-cmnd|1|||hbeat|request|command[request]"},
        ParseCase{"schema without .", kHeader + "hbeat\n{\n}\n", "zav-cmnd|1|zib-sondrik.one|*|||"},
        ParseCase{"schema class too long", kHeader + "hbeatclass.request\n{\n}\n",
                  "zav-cmnd|1|zib-sondrik.one|*||request|"},
        ParseCase{"schema with two dots", kHeader + " a . b.c \n{\n}\n", "zav-cmnd|1|zib-sondrik.one|*|a|b.c|"},
        ParseCase{"empty body", withBody("}\n"), requestFields("")},
        ParseCase{"body line without =", withBody("flag\n}\n"), requestFields("flag[]")},
        ParseCase{"value with =", withBody("a = b=c\n}\n"), requestFields("a[b=c]")},
        ParseCase{"names in any letter case share an item", withBody("command=a\nport=1\nCommand=b\n}\n"),
                  requestFields("command[a][b] port[1]")},
        ParseCase{"} with a value closes the body", withBody("command=request\n}=x\nport=1\n}\n"),
                  requestFields("command[request]")},
        ParseCase{"}x is an item", withBody("}x=1\n}\n"), requestFields("}x[1]")},
        ParseCase{"a long value without commas stores nothing", withBody("list=" + std::string(129, 'x') + "\n}\n"),
                  requestFields("list")},
        ParseCase{"a long value is cut at its commas",
                  withBody("list=" + std::string(100, 'x') + "," + std::string(100, 'y') + "\n}\n"),
                  requestFields("list[" + std::string(100, 'x') + "][" + std::string(100, 'y') + "]")},
        ParseCase{"lines after the body", kRequestText + "trailing\n=garbage\n", requestFields("command[request]")},
        ParseCase{"carriage returns as line ends", replaced(kRequestText, '\n', '\r'),
                  requestFields("command[request]")},
        ParseCase{"NUL after the body", kRequestText + "\0garbage"s, requestFields("command[request]")},
        ParseCase{"no line end after the body", kRequestText.substr(0, 84), requestFields("command[request]")}));

// Every line with spaces and tabs around it, around its name, "=" and value; CR LF line ends; and
// blank lines between all lines.
std::string untidy(const std::string& tidy)
{
    std::string out = "\r\n \t\r\n";
    std::size_t start = 0;
    for (std::size_t end; (end = tidy.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = tidy.substr(start, end - start);
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos)
            line = line.substr(0, equals) + " \t= \t" + line.substr(equals + 1);
        out += " \t" + line + "\t \r\n\r\n  \t \r\n";
    }
    return out;
}

TEST(ParseMessage, TakesUntidyTextsAsTheTidyOnes)
{
    const auto written = heartbeat();
    written->addValue("port", "50001", ',');
    const std::string tidy(textOf(*written).c_str());
    const std::string messy = untidy(tidy);
    ASSERT_NE(messy.find("\r\n \tversion \t= \t1.0.0\t \r\n"), std::string::npos) << messy;
    EXPECT_EQ(parsedFields(messy), fieldsOf(*written));
    EXPECT_EQ(parsedFields(messy), "zav-stat|1|zib-sondrik.one|*|hbeat|app|"
                                   "interval[5] port[50000][50001] remote-ip[192.168.0.10] version[1.0.0]");
}

struct KeptTextCase {
    const char* what;
    std::string text;
    std::string kept;
};

void PrintTo(const KeptTextCase& c, std::ostream* os)
{
    *os << c.what;
}

class ParsedText : public ::testing::TestWithParam<KeptTextCase> {};

TEST_P(ParsedText, IsKeptThroughTheBodysLineEndWithoutANul)
{
    const KeptTextCase& c = GetParam();
    const auto msg = zav::parseMessage(c.text.c_str());
    ASSERT_TRUE(msg);
    ASSERT_EQ(textOf(*msg), c.kept);
    EXPECT_EQ(msg->getText().data()[c.kept.size()], '\0'); // still a C string, the NUL uncounted

    msg->invalidateText();
    EXPECT_EQ(textOf(*msg), kRequestText + '\0');
}

const std::string kRequestCrLf = "zav-cmnd\r\n{\r\nhop=1\r\nsource=zib-sondrik.one\r\ntarget=*\r\n}\r\n"
                                 "hbeat.request\r\n{\r\ncommand=request\r\n}\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, ParsedText,
    ::testing::Values(KeptTextCase{"the request", kRequestText, kRequestText},
                      KeptTextCase{"lines after the body", kRequestText + "more\n}\n", kRequestText},
                      KeptTextCase{"blank lines after the body", kRequestText + "\n\n", kRequestText},
                      KeptTextCase{"blanks before the line end", withBody("command=request\n} \t\nx"),
                                   withBody("command=request\n} \t\n")},
                      KeptTextCase{"CR LF: through the CR", kRequestCrLf + "x",
                                   kRequestCrLf.substr(0, kRequestCrLf.size() - 1)},
                      KeptTextCase{"no line end after }", kRequestText.substr(0, 84), kRequestText.substr(0, 84)}));

// ---- writing, then parsing again ----

struct RoundTripCase {
    const char* what;
    std::function<zav::Ref<zav::zavMsg>()> build;
    std::string fields; // empty: the fields that were written; or kRejected
};

void PrintTo(const RoundTripCase& c, std::ostream* os)
{
    *os << c.what;
}

class WriteThenParse : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(WriteThenParse, GivesTheSameMessageExceptWhereTheTextCannotCarryIt)
{
    const RoundTripCase& c = GetParam();
    const auto written = c.build();
    const std::string text = textOf(*written);
    ASSERT_EQ(text.back(), '\0');
    EXPECT_EQ(parsedFields(text), c.fields.empty() ? fieldsOf(*written) : c.fields);
}

// The request with one more item.
std::function<zav::Ref<zav::zavMsg>()> requestWith(std::string name, std::string value)
{
    return [name, value] {
        auto msg = request();
        msg->addValue(name, value, ',');
        return msg;
    };
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteThenParse,
    ::testing::Values(
        RoundTripCase{"the request", request, ""}, RoundTripCase{"the heartbeat", heartbeat, ""},
        RoundTripCase{"hop 0",
                      [] {
                          auto msg = request();
                          msg->setHop(0);
                          return msg;
                      },
                      ""},
        RoundTripCase{"a long list cut into values",
                      requestWith("list", std::string(100, 'x') + "," + std::string(100, 'y')), ""},
        RoundTripCase{"empty message type",
                      [] { return zav::createMessage("", "zib-sondrik.one", "*", "hbeat", "app"); }, kRejected},
        RoundTripCase{"schema class with .",
                      [] { return zav::createMessage("zav-stat", "zib-sondrik.one", "*", "a.b", "c"); },
                      "zav-stat|1|zib-sondrik.one|*|a|b.c|"},
        RoundTripCase{"source with blanks at the ends",
                      [] { return zav::createMessage("zav-stat", " zib-sondrik.one\t", "*", "hbeat", "app"); },
                      "zav-stat|1|zib-sondrik.one|*|hbeat|app|"},
        RoundTripCase{"value with blanks at the ends", requestWith("port", " \t50000 "),
                      requestFields("command[request] port[50000]")},
        RoundTripCase{"name with blanks at the ends", requestWith("\t port ", "50000"),
                      requestFields("command[request] port[50000]")},
        // A value that would break its line is refused (zavMsgTest), so it never reaches the text.
        RoundTripCase{"value with a line feed", requestWith("note", "a\nb=c"), requestFields("command[request]")},
        RoundTripCase{"value with a carriage return", requestWith("note", "a\rb"), requestFields("command[request]")},
        RoundTripCase{"name with =", requestWith("a=b", "c"), requestFields("command[request] a[b=c]")},
        RoundTripCase{"empty item name", requestWith("", "x"), kRejected},
        RoundTripCase{"item named }",
                      [] {
                          auto msg = request();
                          msg->addValue("}", "x", ',');
                          msg->addValue("late", "lost", ',');
                          return msg;
                      },
                      requestFields("command[request]")},
        RoundTripCase{"item without values", requestWith("list", std::string(129, 'x')),
                      requestFields("command[request]")}));

} // namespace

// What the watch writes: JSON strings that stay valid whatever the network sent, and
// the live table cut to the console's size and sorted by state, checked against texts typed here.
#include "app/watchview/JsonString.h"
#include "app/terminal/watch/LiveTable.h"
#include "watch/SourceTable.h"

#include "CaseName.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct JsonCase {
    std::string description;
    std::string text;
    std::string json; // the whole member, as written
};

void PrintTo(const JsonCase& c, std::ostream* os)
{
    *os << c.description;
}

class JsonMember : public ::testing::TestWithParam<JsonCase> {};

TEST_P(JsonMember, IsValidJsonWithTheBytesBesideWhenNotUtf8)
{
    std::string out;
    app::appendJsonMember(out, "version", GetParam().text);
    EXPECT_EQ(out, GetParam().json);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, JsonMember,
    ::testing::Values(
        JsonCase{"plain", "1.0.0", R"("version":"1.0.0")"},
        JsonCase{"quote and backslash", "a\"b\\c", R"("version":"a\"b\\c")"},
        JsonCase{"c0 controls and del", std::string("\x1b[2J\n\t\x7f\0x", 9),
                 R"("version":"\u001b[2J\u000a\u0009\u007f\u0000x")"},
        JsonCase{"c1 control as utf 8",
                 "\xc2\x9b"
                 "31m",
                 R"("version":"\u009b31m")"},
        JsonCase{"characters beyond ascii", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x92\xa1",
                 "\"version\":\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x92\xa1\""},
        JsonCase{"a lone c1 byte",
                 "\x9b"
                 "1m",
                 "\"version\":\"\xef\xbf\xbd"
                 "1m\",\"version_bytes\":\"9b316d\""},
        JsonCase{
            "overlong and surrogate forms", "\xc0\xaf\xed\xa0\x80",
            "\"version\":\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\",\"version_bytes\":\"c0afeda080\""},
        JsonCase{"cut short at the end", "ok\xe2\x82",
                 "\"version\":\"ok\xef\xbf\xbd\xef\xbf\xbd\",\"version_bytes\":\"6f6be282\""}),
    testing_support::nameOf<JsonCase>);

watch::Observation beat(std::string source, std::string version, std::string interval = "1")
{
    return watch::Observation{std::move(source),   "hbeat",           "app", "10.0.0.5", "41001",
                              std::move(interval), std::move(version)};
}

std::vector<std::string> linesOf(const std::string& screen)
{
    // The screen starts at the top left and ends by clearing what is below it.
    std::string body = screen;
    EXPECT_TRUE(body.starts_with("\x1b[H"));
    EXPECT_TRUE(body.ends_with("\x1b[J"));
    body = body.substr(3, body.size() - 6);
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = body.find("\r\n", at);
        std::string line = body.substr(at, end == std::string::npos ? std::string::npos : end - at);
        EXPECT_TRUE(line.ends_with("\x1b[K")) << line;
        lines.push_back(line.substr(0, line.size() - 3));
        if (end == std::string::npos)
            return lines;
        at = end + 2;
    }
}

class Table : public ::testing::Test {
protected:
    Table()
    {
        table.heard(beat("acme-lamp.one", "1.0.0"), start);
        table.heard(beat("acme-dimmer.two", "2.0", "5"), start + 10s);
        table.heard(beat("acme-fan.three", "3.0"), start + 20s);
        table.heard(watch::Observation{"acme-fan.three", "hbeat", "end", "", "", "", ""}, start + 25s);
    }
    std::vector<std::string> draw(int columns, int rows, watch::TimePoint now)
    {
        std::deque<std::string> events = {"12:00:00 appeared acme-lamp.one", "12:00:10 appeared acme-dimmer.two"};
        return linesOf(app::renderTable(table, watch::NetworkTotals{}, events, now,
                                        app::TableLayout{{columns, rows}, false}, nextChange));
    }

    watch::TimePoint start{};
    watch::SourceTable table;
    watch::TimePoint nextChange{};
};

TEST_F(Table, ShowsEachSourceSortedByStateThenSourceWithTheEventsBelow)
{
    // 2 min 30 s in: the lamp (interval 1) is late, the dimmer alive, the fan ended.
    table.advance(start + 150s);
    const std::vector<std::string> lines = draw(120, 24, start + 150s);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_TRUE(lines[0].starts_with("sondrik --watch  3 sources: 1 alive, 1 late, 0 silent, 1 ended")) << lines[0];
    EXPECT_EQ(lines[1], "SOURCE                   DEVICE     ADDRESS:PORT          VERSION    INTERVAL HEARD  STATE  "
                        "MESSAGES");
    EXPECT_EQ(lines[2],
              "acme-lamp.one            lamp       10.0.0.5:41001        1.0.0      1 min    2m     late   1");
    EXPECT_EQ(lines[3],
              "acme-dimmer.two          dimmer     10.0.0.5:41001        2.0        5 min    2m     alive  1");
    EXPECT_EQ(lines[4],
              "acme-fan.three           fan        10.0.0.5:41001        3.0        1 min    2m     ended  2");
    EXPECT_EQ(lines[5], "-- events --");
    EXPECT_EQ(lines[7], "12:00:10 appeared acme-dimmer.two");
    // Every age shows minutes: the next change is the lamp's third minute.
    EXPECT_EQ(nextChange, start + 180s);
}

TEST_F(Table, FitsANarrowLowConsole)
{
    const std::vector<std::string> lines = draw(30, 4, start + 30s);
    ASSERT_EQ(lines.size(), 4u) << "the height";
    for (const std::string& line : lines)
        EXPECT_LE(line.size(), 30u) << line;
    EXPECT_EQ(lines[0], "sondrik --watch  3 sources: 2~");
    EXPECT_EQ(lines[3], "... and 2 more") << "two rows of room: one source and the count of the rest";
    EXPECT_EQ(nextChange, start + 31s) << "the dimmer, shown first, is 20 s old";
}

TEST(TableAges, TickBySecondsThenMinutesThenHours)
{
    const watch::TimePoint heard{};
    EXPECT_EQ(app::ageText(59s), "59s");
    EXPECT_EQ(app::ageText(60s), "1m");
    EXPECT_EQ(app::ageText(3599s), "59m");
    EXPECT_EQ(app::ageText(3600s), "1h");
    EXPECT_EQ(app::ageText(49h), "2d");
    EXPECT_EQ(app::nextAgeChange(heard, heard + 1500ms), heard + 2s);
    EXPECT_EQ(app::nextAgeChange(heard, heard + 90s), heard + 120s);
    EXPECT_EQ(app::nextAgeChange(heard, heard + 2h), heard + 3h);
}

} // namespace

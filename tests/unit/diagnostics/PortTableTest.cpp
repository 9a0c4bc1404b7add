// Parsing the lister's file: every case is a real file, which a stand-in lister copies to
// "ports.txt", read back through loadPortTable exactly as in a run.
#include "diagnostics/PortTable.h"

#include "PlatformDoubles.h"
#include "StandInLister.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <map>

using diagnostics::loadPortTable;
using diagnostics::PortTable;
using diagnostics::PortTableRow;
using diagnostics::readColumn;

namespace {

using testing_support::TempDir;

// What one row must hold: texts by column number, and the three numbers.
struct ExpectedRow {
    // By column number; the text compared for columns 2, 4 and 7 is always empty.
    std::map<int, std::string> texts; // columns not named here must be empty
    std::int32_t processId = 0;
    std::uint16_t localPort = 0;
    std::uint16_t remotePort = 0;
};

// A file's whole content and the rows it must give, in order.
struct ParseCase {
    std::string name;
    std::string file;
    std::vector<ExpectedRow> rows;
};

// Names the case in gtest's output.
void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.name;
}

// "c1\t2\tc3\t..." with `count` columns: text columns hold "cN", numeric ones their number.
std::string columns(int count, const std::string& end = "")
{
    // Worked example: columns(3) is "c1\t1234\tc3".
    std::string line;
    for (int column = 1; column <= count; ++column) {
        if (column > 1)
            line += '\t';
        // Columns 2, 4 and 7 carry the process id, local port and remote port that fullRow
        // expects.
        line += column == 2 ? "1234" : column == 4 ? "3865" : column == 7 ? "50000" : "c" + std::to_string(column);
    }
    // end joins the last column, so a line feed or CR stays in that column's text.
    return line + end;
}

// The texts of a line of `count` columns made by columns(), the last `reached` of them ending in `end`.
ExpectedRow fullRow(int count, const std::string& end)
{
    // Builds what the parser keeps from columns(count, end).
    ExpectedRow row;
    // Columns beyond kColumnCount are dropped, so only the first reached are expected.
    const int reached = std::min(count, PortTableRow::kColumnCount);
    for (int column = 1; column <= reached; ++column)
        if (column != 2 && column != 4 && column != 7)
            row.texts[column] = "c" + std::to_string(column);
    // end is expected only when the line ends within the kept columns and in a text column. For
    // "21 columns, the 21st empty", columns(20, "\t\n") puts the tab and line feed into column 21,
    // which is dropped, so column 20 stays "c20".
    if (count <= PortTableRow::kColumnCount && reached != 2 && reached != 4 && reached != 7)
        row.texts[reached] += end;
    // Each number is expected only if the line reaches its column; otherwise it stays 0.
    row.processId = count >= 2 ? 1234 : 0;
    row.localPort = count >= 4 ? 3865 : 0;
    row.remotePort = count >= 7 ? 50000 : 0;
    return row;
}

// A line "x\tPID\tUDP\tPORT\te\tf\tREMOTE\tend\n" and the numbers its columns 2, 4 and 7 must give.
ParseCase numberCase(const std::string& name, const std::string& pid, const std::string& port,
                     const std::string& remote, std::int32_t wantPid, std::uint16_t wantPort, std::uint16_t wantRemote)
{
    ExpectedRow row;
    // Column 8 is last and keeps the line feed; columns 2, 4 and 7 have no text.
    row.texts = {{1, "x"}, {3, "UDP"}, {5, "e"}, {6, "f"}, {8, "end\n"}};
    row.processId = wantPid;
    row.localPort = wantPort;
    row.remotePort = wantRemote;
    return {name, "x\t" + pid + "\tUDP\t" + port + "\te\tf\t" + remote + "\tend\n", {row}};
}

// Read as an ordinary row: it is not skipped, and its numeric columns hold text that gives 0.
const std::string kHeader = "Process Name\tProcess ID\tProtocol\tLocal Port\tLocal Address\tRemote Address\t"
                            "Remote Port\tState\tIP Version\tInode\tUid\tUser\tPath\tCommand Line\tParent\tFd\t"
                            "Receive Queue\tSend Queue\tApplication\tService\n";

// Columns 2, 4 and 7 are missing from the map, so their text is expected empty.
ExpectedRow headerRow()
{
    ExpectedRow row;
    row.texts = {{1, "Process Name"}, {3, "Protocol"},       {5, "Local Address"}, {6, "Remote Address"},
                 {8, "State"},        {9, "IP Version"},     {10, "Inode"},        {11, "Uid"},
                 {12, "User"},        {13, "Path"},          {14, "Command Line"}, {15, "Parent"},
                 {16, "Fd"},          {17, "Receive Queue"}, {18, "Send Queue"},   {19, "Application"},
                 {20, "Service\n"}};
    return row;
}

std::vector<ParseCase> parseCases()
{
    // The CR is kept in column 20 together with the line feed.
    ExpectedRow crlf = fullRow(20, "\r\n");
    ExpectedRow twoTabs;
    twoTabs.texts = {{1, "a"}, {3, "UDP\n"}};
    ExpectedRow emptyLine;
    emptyLine.texts = {{1, "\n"}}; // the first column reaches the line's end and keeps it
    ExpectedRow tabsOnly;
    // 19 tabs make 20 empty columns, the last holding only the line feed.
    tabsOnly.texts = {{20, "\n"}};
    ExpectedRow nulLine;
    // Reading stops at the NUL; the second line's text before it has no line feed, so like any
    // unfinished last line it gives no row.
    nulLine.texts = {{1, "a"}, {3, "UDP"}, {5, "before\n"}};
    nulLine.localPort = 3865;
    ExpectedRow blanks; // around texts, as the lister wrote them
    // Column 2 is " 12 " yet gives 12; after column 4, the 14 tabs leave columns 5 to 18 empty, so
    // " Zav Hub " lands in column 19.
    blanks.texts = {{1, " zavhub "}, {3, " UDP"}, {19, " Zav Hub "}, {20, "\n"}};
    blanks.processId = 12;
    blanks.localPort = 3865;

    // The number cases agree with a value limited to 32 bits whose low 16 bits make a port: 69401
    // gives 69401 - 65536 = 3865, -1 gives 65535 and -65535 gives 1, while 99999999999 stops at
    // 2147483647, whose low bits give 65535, and -99999999999 stops at -2147483648, whose low bits
    // give 0.
    return {
        {"exactly 20 columns", columns(20, "\n"), {fullRow(20, "\n")}},
        {"exactly 19 columns", columns(19, "\n"), {fullRow(19, "\n")}},
        {"25 columns", columns(25, "\n"), {fullRow(25, "")}},
        {"21 columns, the 21st empty", columns(20, "\t\n"), {fullRow(21, "")}},
        {"CR before the line feed", columns(20, "\r\n"), {crlf}},
        {"last line without a line feed", columns(20, "\n") + columns(20), {fullRow(20, "\n")}},
        {"only a line without a line feed", columns(20), {}},
        {"empty file", "", {}},
        {"header line", kHeader + columns(20, "\n"), {headerRow(), fullRow(20, "\n")}},
        {"NUL ends the text", "a\t0\tUDP\t3865\tbefore\n" + std::string("b\t1\tUDP\t3865\0after\n", 20), {nulLine}},
        {"NUL in the first line", std::string("a\t1\0\tUDP\t3865\n", 14), {}},
        {"empty lines", "\n\n", {emptyLine, emptyLine}},
        {"two tabs in a row", "a\t\tUDP\n", {twoTabs}},
        {"blanks around texts are kept",
         " zavhub \t 12 \t UDP\t3865\t" + std::string(14, '\t') + " Zav Hub \t\n",
         {blanks}},
        {"only tabs", std::string(19, '\t') + "\n", {tabsOnly}},
        numberCase("plain numbers", "4711", "3865", "3866", 4711, 3865, 3866),
        numberCase("leading white space and signs", " \f+42", "\v 3865", "\r-0", 42, 3865, 0),
        numberCase("digits then text", "12abc", "3865x", "7 8", 12, 3865, 7),
        numberCase("no digits", "abc", "", "-", 0, 0, 0),
        numberCase("ports keep their low 16 bits", "1", "69401", "65536", 1, 3865, 0),
        numberCase("negative port", "1", "-1", "-65535", 1, 65535, 1),
        numberCase("beyond 32 bits", "99999999999", "99999999999", "-99999999999", 2147483647, 65535, 0),
        numberCase("most negative", "-2147483648", "1", "1", -2147483647 - 1, 1, 1),
    };
}

class PortTableParsing : public ::testing::TestWithParam<ParseCase> {};

TEST_P(PortTableParsing, RowsAndColumns)
{
    const ParseCase& c = GetParam();
    TempDir dir;
    testing_support::writeFile(dir / "case.txt", c.file);
    const std::string lister = standInLister(dir, "lister", "cat '" + (dir / "case.txt").string() + "' > ports.txt");
    const testing_support::TestServices run(dir / "registry.reg");

    const std::optional<PortTable> table = loadPortTable(lister, run.services());
    ASSERT_TRUE(table.has_value());
    ASSERT_EQ(table->rowCount(), c.rows.size());
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
        const PortTableRow& row = *table->rowAt(i);
        const ExpectedRow& want = c.rows[i];
        // Every column up to kColumnCount is compared; one missing from the map must be empty.
        for (int column = 1; column <= PortTableRow::kColumnCount; ++column) {
            const auto text = want.texts.find(column);
            EXPECT_EQ(row.text(column), text == want.texts.end() ? "" : text->second)
                << "row " << i << ", column " << column;
        }
        EXPECT_EQ(row.processId(), want.processId) << "row " << i;
        EXPECT_EQ(row.localPort(), want.localPort) << "row " << i;
        EXPECT_EQ(row.remotePort(), want.remotePort) << "row " << i;
    }
    // An index equal to the count gives a null pointer rather than a row.
    EXPECT_EQ(table->rowAt(c.rows.size()), nullptr) << "no row at the index equal to the count";
}

INSTANTIATE_TEST_SUITE_P(Cases, PortTableParsing, ::testing::ValuesIn(parseCases()));

TEST(PortTableRow, NamedColumnsAreColumnsOneThreeAndNineteen)
{
    // Built straight from a line, with no lister.
    const PortTableRow row(columns(20, "\n"));
    EXPECT_EQ(row.processName(), "c1");
    EXPECT_EQ(row.protocol(), "c3");
    EXPECT_EQ(row.applicationName(), "c19");
    // Column numbers start at 1, and one past the last also gives empty text.
    EXPECT_EQ(row.text(0), "");
    EXPECT_EQ(row.text(21), "");
}

// A line, the offset to read from, the text expected and the offset readColumn must return.
struct ColumnCase {
    std::string line;
    std::size_t start;
    std::string text;
    std::size_t next;
};

void PrintTo(const ColumnCase& c, std::ostream* os)
{
    *os << "from " << c.start << " of " << ::testing::PrintToString(c.line);
}

class ReadColumn : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(ReadColumn, TextAndNextStart)
{
    const ColumnCase& c = GetParam();
    // Starts filled so that each case also shows readColumn overwrites the text, even with an
    // empty one.
    std::string text = "stale";
    EXPECT_EQ(readColumn(c.line, c.start, text), c.next);
    EXPECT_EQ(text, c.text);
}

// The returned offset lies past the tab, or at the line's end when no tab follows; a start beyond
// the end gives empty text and the line's length, as in "ab" from 9 giving 2.
INSTANTIATE_TEST_SUITE_P(Cases, ReadColumn,
                         ::testing::Values(ColumnCase{"ab\tcd\n", 0, "ab", 3}, ColumnCase{"ab\tcd\n", 3, "cd\n", 6},
                                           ColumnCase{"ab\tcd\n", 6, "", 6}, ColumnCase{"\t\tx", 1, "", 2},
                                           ColumnCase{"ab", 9, "", 2}));

} // namespace

// A regression oracle for the parser. ParseOracle.txt holds, for every seed input of the parser's
// fuzz corpus, what the parser gave before messages kept their items inline in the received text
// (recorded from the parser of commit 6e1ab7b, before it was changed): the fields, every item with
// its values, the text kept from the datagram and the text written afresh. The parser of today
// must give exactly the same for each input, read through the message's public readers.
#include "zav/MessageText.h"
#include "zav/zavMsg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Bytes as one line of the oracle: backslash, line feed, carriage return and tab as \\ \n \r \t,
// other bytes outside printable ASCII as \xNN.
std::string escaped(std::string_view s)
{
    std::string out;
    for (const unsigned char c : s) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x20 || c >= 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else
            out += static_cast<char>(c);
    }
    return out;
}

// The bytes of one escaped oracle line again.
std::string unescaped(std::string_view s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char c = s[++i];
        if (c == 'n')
            out += '\n';
        else if (c == 'r')
            out += '\r';
        else if (c == 't')
            out += '\t';
        else if (c == 'x' && i + 2 < s.size()) {
            out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else
            out += c;
    }
    return out;
}

std::string upperCased(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// The input as the transport hands it over: its bytes and a NUL after them.
std::vector<char> inputOf(const std::string& name)
{
    std::ifstream in(std::filesystem::path(SONDRIK_PARSE_CORPUS) / name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bytes.push_back('\0');
    return bytes;
}

std::string textOf(zav::zavMsg& msg)
{
    const auto text = msg.getText();
    return std::string(text.data(), text.size());
}

// What the oracle holds for one input, rendered from the parser of today. The texts are taken
// before the items are listed (a parsed message may keep its body in another form until then),
// and written once more after.
std::string renderedParse(const zav::Ref<zav::zavMsg>& msg)
{
    if (!msg)
        return "rejected\n";
    const std::string kept = textOf(*msg);
    msg->invalidateText();
    const std::string written = textOf(*msg);

    std::ostringstream out;
    out << "type " << escaped(msg->getMsgType()) << "\nhop " << msg->getHop() << "\nsource "
        << escaped(msg->getSource()) << "\ntarget " << escaped(msg->getTarget()) << "\nclass "
        << escaped(msg->getSchemaClass()) << "\nschematype " << escaped(msg->getSchemaType()) << '\n';
    for (const auto& item : msg->getItems()) {
        out << "item " << escaped(item->getName()) << '\n';
        for (const std::string& value : item->getValues())
            out << "value " << escaped(value) << '\n';
    }
    out << "kept " << escaped(kept) << '\n';
    out << "written " << escaped(written) << '\n';

    msg->invalidateText();
    EXPECT_EQ(textOf(*msg), written) << "written again once its items were listed";
    return out.str();
}

std::string renderedParse(const char* text)
{
    return renderedParse(zav::parseMessage(text));
}

struct OracleEntry {
    std::string input;
    std::string expected; // the lines after "input NAME"
};

std::vector<OracleEntry> readOracle()
{
    std::ifstream in(SONDRIK_PARSE_ORACLE);
    std::vector<OracleEntry> entries;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("input "))
            entries.push_back({line.substr(6), {}});
        else if (!entries.empty())
            entries.back().expected += line + '\n';
    }
    return entries;
}

TEST(ParseOracle, EveryRecordedInputParsesAsItDidBefore)
{
    const std::vector<OracleEntry> entries = readOracle();
    ASSERT_GE(entries.size(), 40u) << "the oracle file was not read";
    for (const OracleEntry& entry : entries) {
        const std::vector<char> text = inputOf(entry.input);
        EXPECT_EQ(renderedParse(text.data()), entry.expected) << entry.input;
    }
}

// The transport hands over a datagram as its bytes and their count, with no NUL after them; a
// datagram may also hold a NUL, after which nothing counts. Each copy sits in a block of exactly
// its size, so that the sanitizer catches a read past it.
TEST(ParseOracle, EveryRecordedInputParsesAsItDidBeforeFromItsBytesAndTheirCount)
{
    for (const OracleEntry& entry : readOracle()) {
        std::vector<char> text = inputOf(entry.input);
        text.pop_back(); // the NUL
        const std::string junk = std::string(1, '\0') + "zav-stat\n{\n";
        for (const std::string& after : {std::string(), junk}) {
            const std::size_t size = text.size() + after.size();
            const auto bytes = std::make_unique<char[]>(size);
            std::copy(text.begin(), text.end(), bytes.get());
            std::copy(after.begin(), after.end(), bytes.get() + text.size());
            EXPECT_EQ(renderedParse(zav::parseMessage(bytes.get(), size)), entry.expected)
                << entry.input << (after.empty() ? "" : " with a NUL and more after it");
        }
    }
}

// getValue finds each value by its name in any letter case, on a message that nobody has asked
// for its list of items (which a message may build only on demand).
TEST(ParseOracle, EveryRecordedValueIsFoundByItsNameInCapitals)
{
    for (const OracleEntry& entry : readOracle()) {
        const std::vector<char> text = inputOf(entry.input);
        const auto msg = zav::parseMessage(text.data());
        std::istringstream lines(entry.expected);
        std::string name;
        std::size_t index = 0;
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("item ")) {
                name = unescaped(line.substr(5));
                index = 0;
            } else if (line.starts_with("value ")) {
                ASSERT_TRUE(msg) << entry.input;
                EXPECT_EQ(msg->getValue(upperCased(name), index), unescaped(line.substr(6)))
                    << entry.input << ": " << name << " #" << index;
                ++index;
            }
        }
        if (msg && !name.empty()) {
            EXPECT_EQ(msg->getValue(name, index), "") << entry.input << ": past the last value of " << name;
        }
    }
}

} // namespace

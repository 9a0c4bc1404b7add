// Every datagram on the LAN reaches parseMessage. Beyond never crashing, reading out of bounds or
// leaking, a message it accepts must keep what it received, and writing it out again must give a
// text that reads back as the same message, except where the text form cannot carry a field.
#include "common/Text.h"
#include "zav/MessageText.h"
#include "zav/zavMsg.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

void require(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n", what);
        std::abort();
    }
}

std::string_view view(std::span<const char> text)
{
    return {text.data(), text.size()};
}

bool isLower(std::string_view s)
{
    return common::toLower(s) == s;
}

void requireWellFormed(const zav::zavMsg& msg)
{
    const std::string& type = msg.getMsgType();
    require(type.empty() || type == zav::msgTypeCommand || type == zav::msgTypeStatus || type == zav::msgTypeTrigger,
            "type is one of the three or empty");
    require(msg.getHop() <= 9, "hop is one digit");
    require(msg.getSource().empty() || (zav::isValidAddress(msg.getSource()) && isLower(msg.getSource())),
            "source is empty or a lower-case address");
    require(msg.getTarget().empty() || msg.getTarget() == zav::wildcardTarget ||
                (zav::isValidAddress(msg.getTarget()) && isLower(msg.getTarget())),
            "target is empty, * or a lower-case address");
    require(msg.getSchemaClass().size() <= 8 && isLower(msg.getSchemaClass()), "schema class");
    require(msg.getSchemaType().size() <= 8 && isLower(msg.getSchemaType()), "schema type");
    const auto& items = msg.getItems();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string& name = items[i]->getName();
        require(!name.empty() && name != zav::blockClose && isLower(name) && common::trim(name) == name &&
                    name.find_first_of(std::string_view("=\r\n\0", 4)) == std::string::npos,
                "item name as a body line gives it");
        for (std::size_t j = 0; j < i; ++j)
            require(items[j]->getName() != name, "item names are unique");
        for (const std::string& value : items[i]->getValues())
            require(value.size() <= zav::maxValueLength &&
                        value.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos,
                    "values are short single lines");
    }
}

// readLine as the protocol describes it, step by step: scan for a line end or the NUL, trim what
// lies between the start and it, and carry on past line ends while that is empty. The library
// reads the same lines in one pass; the two must agree everywhere.
std::size_t describedReadLine(const char* text, std::size_t position, std::string& line)
{
    for (std::size_t at = position;; ++at) {
        const char c = text[at];
        if (c != '\0' && c != '\n' && c != '\r')
            continue;
        line = common::trim(std::string_view(text + position, at - position));
        if (c == '\0')
            return at;
        if (!line.empty())
            return at + 1;
    }
}

void requireLinesAsDescribed(const char* text)
{
    std::string line;
    std::string expected;
    for (std::size_t position = 0;;) {
        const std::size_t next = zav::readLine(text, position, line);
        require(next == describedReadLine(text, position, expected) && line == expected,
                "readLine reads the lines as described");
        if (next == position)
            return;
        position = next;
    }
}

// What a message parsed from its own written text must hold: values lose blanks at their ends (a
// long value's cut pieces can have them), and items without values are not written at all.
using Items = std::vector<std::pair<std::string, std::vector<std::string>>>;

Items itemsOf(const zav::zavMsg& msg, bool asReadBack)
{
    Items out;
    for (const auto& item : msg.getItems()) {
        if (asReadBack && item->getValues().empty())
            continue;
        auto& [name, values] = out.emplace_back(item->getName(), std::vector<std::string>{});
        for (const std::string& value : item->getValues())
            values.emplace_back(asReadBack ? common::trim(value) : std::string_view(value));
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

// A parsed message keeps its body as places in the received text until someone lists its items.
// Read through getValue and written out in that state, it must give what its listed items give;
// and a value added to it afterwards joins the right item.
void requireUnlistedBodyAgrees(zav::zavMsg& unlisted, const Items& listed, std::string_view written)
{
    for (const auto& [name, values] : listed) {
        for (std::size_t i = 0; i < values.size(); ++i)
            require(unlisted.getValue(upperCased(name), i) == values[i], "getValue finds the listed value");
        require(unlisted.getValue(name, values.size()).empty(), "getValue past the last value is empty");
    }
    unlisted.invalidateText();
    require(view(unlisted.getText()) == written, "an unlisted body is written as the listed one");
    if (listed.empty())
        return;
    const auto& [name, values] = listed.front();
    unlisted.addValue(upperCased(name), "added", ',');
    require(unlisted.getValue(name, values.size()) == "added", "a value added after parsing joins its item");
}

bool sameHeaderAndSchema(const zav::zavMsg& a, const zav::zavMsg& b)
{
    return a.getMsgType() == b.getMsgType() && a.getHop() == b.getHop() && a.getSource() == b.getSource() &&
           a.getTarget() == b.getTarget() && a.getSchemaClass() == b.getSchemaClass() &&
           a.getSchemaType() == b.getSchemaType();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The text form with a NUL after the bytes, which may hold NULs of their own.
    std::vector<char> buffer(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
    buffer.push_back('\0');
    const std::string_view received(buffer.data()); // up to the first NUL
    requireLinesAsDescribed(buffer.data());

    const auto msg = zav::parseMessage(buffer.data());
    // The transport's form: the bytes and their count, with no NUL after them (the fuzzer's own
    // block, of exactly that size).
    const auto fromBytes = zav::parseMessage(reinterpret_cast<const char*>(data), size);
    require(static_cast<bool>(fromBytes) == static_cast<bool>(msg), "bytes and their count read as the text");
    if (!msg)
        return 0;
    const auto unlisted = zav::parseMessage(buffer.data());
    require(static_cast<bool>(unlisted), "a text is accepted every time");
    requireWellFormed(*msg);

    // It keeps the received text through the end of the body's closing line, without a NUL.
    const std::string_view kept = view(msg->getText());
    require(view(fromBytes->getText()) == kept && sameHeaderAndSchema(*fromBytes, *msg),
            "bytes and their count keep the text the text keeps");
    require(!kept.empty() && kept.size() <= received.size() && received.starts_with(kept),
            "the kept text is the start of the received text");
    require(kept.size() == received.size() || kept.back() == '\n' || kept.back() == '\r',
            "the kept text ends with a line end or with the text");

    // Written afresh, the text is exact and NUL-terminated, and reads back as the same message.
    msg->invalidateText();
    const std::string_view written = view(msg->getText());
    fromBytes->invalidateText();
    require(view(fromBytes->getText()) == written, "bytes and their count give the body the text gives");
    require(written.size() >= 34 && written.back() == '\0' && std::strlen(written.data()) == written.size() - 1,
            "a written text counts its one NUL");
    requireUnlistedBodyAgrees(*unlisted, itemsOf(*msg, false), written);
    const auto readBack = zav::parseMessage(written.data());
    if (msg->getMsgType().empty()) {
        require(!readBack, "a text with an empty type is rejected");
        return 0;
    }
    require(static_cast<bool>(readBack), "a written text is accepted");
    require(sameHeaderAndSchema(*msg, *readBack), "header and schema read back unchanged");
    require(itemsOf(*readBack, false) == itemsOf(*msg, true), "items read back");
    require(view(readBack->getText()) == written.substr(0, written.size() - 1),
            "the read-back message keeps the whole written text");

    // Once read back, writing and reading change nothing more.
    readBack->invalidateText();
    const std::string writtenAgain(view(readBack->getText()));
    const auto third = zav::parseMessage(writtenAgain.c_str());
    require(static_cast<bool>(third), "the text written again is accepted");
    third->invalidateText();
    require(view(third->getText()) == writtenAgain, "writing a read-back message is stable");
    return 0;
}

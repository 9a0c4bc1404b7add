#include "zav/MessageText.h"

#include "zav/TextUtil.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

namespace zav {

namespace {

// The writer's fixed characters: "\n{\nhop=" "\nsource=" "\ntarget=" "\n}\n" "." "\n{\n" (30),
// the hop's one digit and the closing "}\n".
constexpr std::size_t fixedTextLength = 30 + 1 + 2;

char* put(char* out, std::string_view s)
{
    std::memcpy(out, s.data(), s.size());
    return out + s.size();
}

// Line ends and the NUL, found by one table lookup per byte: lines are short, too short for a
// vectorised search to pay off.
constexpr auto lineEnds = [] {
    std::array<bool, 256> ends{};
    ends['\0'] = ends['\n'] = ends['\r'] = true;
    return ends;
}();

bool isBlankOrLineEnd(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::size_t readLineView(const char* text, std::size_t position, std::string_view& line)
{
    // Blank lines are skipped, and a line is trimmed: so every blank and line end before the
    // first other character belongs to no line, and the line runs from there to the next line
    // end or the NUL.
    std::size_t begin = position;
    while (isBlankOrLineEnd(text[begin]))
        ++begin;
    std::size_t end = begin;
    while (!lineEnds[static_cast<unsigned char>(text[end])])
        ++end;
    const std::size_t next = text[end] == '\0' ? end : end + 1;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    line = std::string_view(text + begin, end - begin);
    return next;
}

std::size_t readNameValueView(const char* text, std::size_t position, std::string_view& name,
                              std::string_view& value)
{
    std::string_view line;
    position = readLineView(text, position, line);
    if (!splitAtView(line, '=', name, value))
        name = line;
    return position;
}

bool isCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A signed 32-bit decimal as peers write it: leading white space, an optional sign, then digits
// up to the first other character. No digits give 0; beyond the range gives the nearest limit.
std::int32_t readInt32(std::string_view s)
{
    std::size_t at = 0;
    while (at < s.size() && isCSpace(s[at]))
        ++at;
    bool negative = false;
    if (at < s.size() && (s[at] == '+' || s[at] == '-')) {
        negative = s[at] == '-';
        ++at;
    }
    constexpr std::int64_t beyondRange = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 2;
    std::int64_t magnitude = 0;
    for (; at < s.size() && s[at] >= '0' && s[at] <= '9'; ++at)
        if (magnitude < beyondRange)
            magnitude = magnitude * 10 + (s[at] - '0');
    const std::int64_t number = negative ? -magnitude : magnitude;
    if (number > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (number < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(number);
}

// Fills msg from text. Gives false for a text that is no message; otherwise gives true and sets
// end to the position just after the body's closing line.
bool readMessage(zavMsg& msg, const char* text, std::size_t& end)
{
    std::string_view line;
    std::size_t at = readLineView(text, 0, line);
    msg.setMsgType(line); // an unknown type leaves it empty
    at = readLineView(text, at, line);
    if (line != blockOpen)
        return false;

    for (;;) {
        std::string_view name;
        std::string_view value;
        at = readNameValueView(text, at, name, value);
        if (name == blockClose)
            break;
        // Values the setters refuse leave the field as it was: the header still counts.
        if (name == headerKeyHop)
            msg.setHop(static_cast<std::uint32_t>(readInt32(value))); // negatives end up above 9
        else if (name == headerKeySource)
            msg.setSource(value);
        else if (name == headerKeyTarget)
            msg.setTarget(value);
        else
            return false; // an unknown key, or the end of the text
    }

    at = readLineView(text, at, line);
    std::string_view schemaClass;
    std::string_view schemaType;
    splitAtView(line, '.', schemaClass, schemaType);
    msg.setSchemaClass(schemaClass);
    msg.setSchemaType(schemaType);
    at = readLineView(text, at, line);
    if (line != blockOpen)
        return false;

    for (;;) {
        std::string_view name;
        std::string_view value;
        at = readNameValueView(text, at, name, value);
        if (name.empty())
            return false; // a line starting with "=", or the end of the text
        if (name == blockClose) {
            end = at;
            return true;
        }
        msg.addValue(name, value, ',');
    }
}

} // namespace

std::size_t readLine(const char* text, std::size_t position, std::string& line)
{
    std::string_view view;
    position = readLineView(text, position, view);
    line.assign(view);
    return position;
}

std::size_t readNameValue(const char* text, std::size_t position, std::string& name, std::string& value)
{
    std::string line;
    position = readLine(text, position, line);
    if (!splitAt(line, '=', name, value))
        name = std::move(line);
    return position;
}

Ref<zavMsg> parseMessage(const char* text)
{
    // Rejected texts destroy the half-built message here: it was never handed out.
    std::unique_ptr<zavMsg, void (*)(zavMsg*)> msg(new zavMsg, [](zavMsg* m) { delete m; });
    std::size_t end = 0;
    if (!readMessage(*msg, text, end))
        return {};
    // Keep what was received; a NUL after it, uncounted, keeps it a C string for whoever looks.
    msg->text = std::make_unique_for_overwrite<char[]>(end + 1);
    std::memcpy(msg->text.get(), text, end);
    msg->text[end] = '\0';
    msg->textLength = end;
    return Ref<zavMsg>(msg.release());
}

std::span<const char> zavMsg::getText()
{
    if (text)
        return {text.get(), textLength};

    std::size_t length = msgType.size() + source.size() + target.size() + schemaClass.size() +
                         schemaType.size() + fixedTextLength;
    for (const auto& item : items)
        for (const std::string& value : item->getValues())
            length += item->getName().size() + value.size() + 2;
    ++length; // the NUL, which goes on the wire too

    // One buffer of exactly that size, filled in place.
    text = std::make_unique_for_overwrite<char[]>(length);
    char* out = text.get();
    out = put(out, msgType);
    out = put(out, "\n{\nhop=");
    *out++ = static_cast<char>('0' + hop); // setHop keeps it to one digit
    out = put(out, "\nsource=");
    out = put(out, source);
    out = put(out, "\ntarget=");
    out = put(out, target);
    out = put(out, "\n}\n");
    out = put(out, schemaClass);
    out = put(out, ".");
    out = put(out, schemaType);
    out = put(out, "\n{\n");
    for (const auto& item : items)
        for (const std::string& value : item->getValues()) {
            out = put(out, item->getName());
            out = put(out, "=");
            out = put(out, value);
            out = put(out, "\n");
        }
    out = put(out, "}\n");
    *out = '\0';
    textLength = length;
    return {text.get(), textLength};
}

} // namespace zav

#include "zav/MessageText.h"

#include "common/Text.h"

#include <array>
#include <cstdint>
#include <cstring>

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

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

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
    while (end > begin && isBlank(text[end - 1]))
        --end;
    line = std::string_view(text + begin, end - begin);
    return next;
}

// What readNameValueView looks for: the ends of a line and its first "=".
enum class ByteKind : unsigned char { plain, lineEnd, equals };
constexpr auto byteKinds = [] {
    std::array<ByteKind, 256> kinds{};
    kinds['\0'] = kinds['\n'] = kinds['\r'] = ByteKind::lineEnd;
    kinds['='] = ByteKind::equals;
    return kinds;
}();

// readLineView, then the line split at its first "=" as splitAtView splits it; in one pass over
// the line, since every header and body line goes through here.
std::size_t readNameValueView(const char* text, std::size_t position, std::string_view& name,
                              std::string_view& value)
{
    std::size_t begin = position;
    while (isBlankOrLineEnd(text[begin]))
        ++begin;
    std::size_t end = begin;
    std::size_t equals = std::string_view::npos;
    for (;; ++end) {
        const ByteKind kind = byteKinds[static_cast<unsigned char>(text[end])];
        if (kind == ByteKind::lineEnd)
            break;
        if (kind == ByteKind::equals && equals == std::string_view::npos)
            equals = end;
    }
    const std::size_t next = text[end] == '\0' ? end : end + 1;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    if (equals == std::string_view::npos) {
        name = std::string_view(text + begin, end - begin); // value stays as it was
        return next;
    }
    std::size_t nameEnd = equals;
    while (nameEnd > begin && isBlank(text[nameEnd - 1]))
        --nameEnd;
    std::size_t valueBegin = equals + 1;
    while (valueBegin < end && isBlank(text[valueBegin]))
        ++valueBegin;
    name = std::string_view(text + begin, nameEnd - begin);
    value = std::string_view(text + valueBegin, end - valueBegin);
    return next;
}

} // namespace

// The parser, which fills a message's parsed body (zavMsg's friend).
class MessageReader {
public:
    static Ref<zavMsg> parse(const char* text);

private:
    // Fills msg from text. Gives false for a text that is no message; otherwise gives true and sets
    // end to the position just after the body's closing line. The body's names and values are
    // places in text: the caller must keep text up to end in msg.
    static bool read(zavMsg& msg, const char* text, std::size_t& end);
};

Ref<zavMsg> MessageReader::parse(const char* text)
{
    // Rejected texts destroy the half-built message here: it was never handed out.
    std::unique_ptr<zavMsg, void (*)(zavMsg*)> msg(new zavMsg, [](zavMsg* m) { delete m; });
    std::size_t end = 0;
    if (!read(*msg, text, end))
        return {};
    msg->keepReceived(text, end);
    return Ref<zavMsg>(msg.release());
}

bool MessageReader::read(zavMsg& msg, const char* text, std::size_t& end)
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
            msg.setHop(static_cast<std::uint32_t>(common::cappedInt32(value))); // negatives end up above 9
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
    common::splitAtView(line, '.', schemaClass, schemaType);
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
        msg.addParsedValue(text, name, value); // as addValue(name, value, ",") would
    }
}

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
    if (!common::splitAt(line, '=', name, value))
        name = std::move(line);
    return position;
}

Ref<zavMsg> parseMessage(const char* text)
{
    return MessageReader::parse(text);
}

std::span<const char> zavMsg::getText()
{
    if (text)
        return {text, textLength};

    std::size_t length = msgType.size() + source.size() + target.size() + schemaClass.size() +
                         schemaType.size() + fixedTextLength;
    for (const auto& item : items)
        for (const std::string& value : item->getValues())
            length += item->getName().size() + value.size() + 2;
    for (std::size_t i = 0; i < parsed.values.size(); ++i)
        length += parsed.names[parsed.values[i].item].length + parsed.values[i].value.length + 2;
    ++length; // the NUL, which goes on the wire too

    // One buffer of exactly that size, filled in place.
    built = std::make_unique_for_overwrite<char[]>(length);
    char* out = built.get();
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
    // A parsed body (only one of the two lists has items): the values of one item go together,
    // items in the order of their first line, names lowered as they are written.
    for (std::size_t item = 0; item < parsed.names.size(); ++item) {
        const std::string_view name = parsedName(item);
        for (std::size_t i = 0; i < parsed.values.size(); ++i) {
            if (parsed.values[i].item != item)
                continue;
            for (const char c : name)
                *out++ = common::lowerByte(c);
            out = put(out, "=");
            out = put(out, parsedValue(i));
            out = put(out, "\n");
        }
    }
    out = put(out, "}\n");
    *out = '\0';
    text = built.get();
    textLength = length;
    return {text, textLength};
}

} // namespace zav

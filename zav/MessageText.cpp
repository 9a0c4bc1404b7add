#include "zav/MessageText.h"

#include "common/Text.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isBlankOrLineEnd(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The lines of a NUL-terminated text, of which the bytes up to readable may be read (the NUL is
// the last of them, or the text is followed by padding).
class TextLines {
public:
    explicit TextLines(const char* readable) noexcept : readable_(readable) {}

    // readLine (MessageText.h) from at on: gives the position after the line's end, or the limit.
    const char* readLine(const char* at, std::string_view& line) const noexcept
    {
        const char* equals = nullptr;
        return readLine<false>(at, line, equals);
    }

    // readLine, then the line split at its first "=" as splitAtView splits it. A line without "="
    // is all name and leaves value as it was.
    const char* readNameValue(const char* at, std::string_view& name, std::string_view& value) const noexcept
    {
        std::string_view line;
        const char* equals = nullptr;
        const char* next = readLine<true>(at, line, equals);
        if (!equals) {
            name = line;
            return next;
        }
        const char* begin = line.data();
        const char* end = begin + line.size();
        const char* nameEnd = equals;
        while (nameEnd > begin && isBlank(nameEnd[-1]))
            --nameEnd;
        const char* valueBegin = equals + 1;
        while (valueBegin < end && isBlank(*valueBegin))
            ++valueBegin;
        name = std::string_view(begin, static_cast<std::size_t>(nameEnd - begin));
        value = std::string_view(valueBegin, static_cast<std::size_t>(end - valueBegin));
        return next;
    }

private:
    // Sets line and, when FindEquals, equals to the line's first "=" (or null).
    template <bool FindEquals>
    const char* readLine(const char* at, std::string_view& line, const char*& equals) const noexcept
    {
        // Blank lines are skipped, and a line is trimmed: so every blank and line end before the
        // first other character belongs to no line, and the line runs from there to the next line
        // end or the NUL.
        while (isBlankOrLineEnd(*at))
            ++at;
        const char* end = lineEnd<FindEquals>(at, equals);
        const char* next = *end == '\0' ? end : end + 1;
        while (end > at && isBlank(end[-1]))
            --end;
        line = std::string_view(at, static_cast<std::size_t>(end - at));
        return next;
    }

    // The first line feed, carriage return or NUL at or after from.
    template <bool FindEquals>
    const char* lineEnd(const char* from, const char*& equals) const noexcept
    {
        const char* p = from;
#if defined(__SSE2__)
        // Sixteen bytes per step while that many can be read: most lines take one step. An "="
        // after the line end is not the line's.
        for (; readable_ - p >= 16; p += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i ends = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r'))),
                _mm_cmpeq_epi8(bytes, _mm_setzero_si128()));
            if (FindEquals && !equals)
                if (const auto marks =
                        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('=')))))
                    equals = p + std::countr_zero(marks);
            if (const auto marks = static_cast<unsigned>(_mm_movemask_epi8(ends))) {
                const char* end = p + std::countr_zero(marks);
                if (FindEquals && equals && equals >= end)
                    equals = nullptr;
                return end;
            }
        }
#endif
        for (;; ++p) {
            if (*p == '\n' || *p == '\r' || *p == '\0')
                return p;
            if (FindEquals && *p == '=' && !equals)
                equals = p;
        }
    }

    const char* readable_; // the end of what may be read: just after the NUL, or later
};

// The zeros after a message's copy of its text: the NUL and then enough for lines to be read a
// whole step at a time up to the NUL.
constexpr std::size_t textPadding = 16;

} // namespace

// The parser, which fills a message's parsed body (zavMsg's friend).
class MessageReader {
public:
    // Parses the length bytes at text, up to the first NUL among them.
    static Ref<zavMsg> parse(const char* text, std::size_t length);

private:
    // Fills msg from its received text, which ends at lines.limit(). Gives false for a text that
    // is no message; otherwise gives true and sets end to the position just after the body's
    // closing line.
    static bool read(zavMsg& msg, TextLines lines, std::size_t& end);
};

Ref<zavMsg> MessageReader::parse(const char* text, std::size_t length)
{
    // One block holds the message and, after it, its copy of the text with a NUL and padding: one
    // allocation per message, and the parsed body points into the copy from the start. A NUL among
    // the bytes ends the text there: lines end at it, and the line after it is empty for ever.
    void* block = ::operator new(sizeof(zavMsg) + length + textPadding);
    // Rejected texts destroy the half-built message here: it was never handed out.
    std::unique_ptr<zavMsg, void (*)(zavMsg*)> msg(::new (block) zavMsg, [](zavMsg* m) { delete m; });
    char* copy = static_cast<char*>(block) + sizeof(zavMsg);
    if (length != 0) // an empty datagram may come as a null pointer, which memcpy must not get
        std::memcpy(copy, text, length);
    std::memset(copy + length, 0, textPadding);
    msg->received = copy;

    std::size_t end = 0;
    if (!read(*msg, TextLines(copy + length + textPadding), end))
        return {};
    copy[end] = '\0'; // uncounted: it keeps the kept text a C string for whoever looks
    msg->text = copy;
    msg->textLength = end;
    return Ref<zavMsg>(msg.release());
}

bool MessageReader::read(zavMsg& msg, TextLines lines, std::size_t& end)
{
    std::string_view line;
    const char* at = lines.readLine(msg.received, line);
    msg.storeMsgType(line); // an unknown type leaves it empty
    at = lines.readLine(at, line);
    if (line != blockOpen)
        return false;

    for (;;) {
        std::string_view name;
        std::string_view value;
        at = lines.readNameValue(at, name, value);
        if (name == blockClose)
            break;
        // Values the setters refuse leave the field as it was: the header still counts.
        if (name == headerKeyHop) {
            if (const std::int32_t hop = common::cappedInt32(value); hop >= 0 && hop <= 9) // as setHop keeps it
                msg.hop = static_cast<std::uint32_t>(hop);
        } else if (name == headerKeySource)
            msg.storeSource(value);
        else if (name == headerKeyTarget)
            msg.storeTarget(value);
        else
            return false; // an unknown key, or the end of the text
    }

    at = lines.readLine(at, line);
    std::string_view schemaClass;
    std::string_view schemaType;
    common::splitAtView(line, '.', schemaClass, schemaType);
    zavMsg::storeSchemaName(msg.schemaClass, schemaClass);
    zavMsg::storeSchemaName(msg.schemaType, schemaType);
    at = lines.readLine(at, line);
    if (line != blockOpen)
        return false;

    for (;;) {
        std::string_view name;
        std::string_view value;
        at = lines.readNameValue(at, name, value);
        if (name.empty())
            return false; // a line starting with "=", or the end of the text
        if (name == blockClose) {
            end = static_cast<std::size_t>(at - msg.received);
            return true;
        }
        msg.addParsedValue(name, value); // as addValue(name, value, ",") would
    }
}

std::size_t readLine(const char* text, std::size_t position, std::string& line)
{
    // The text's length is not known, and finding it would cost more than the line: the line is
    // read a byte at a time, and nothing past its end is read.
    const TextLines lines(text + position);
    std::string_view view;
    const char* next = lines.readLine(text + position, view);
    line.assign(view);
    return static_cast<std::size_t>(next - text);
}

std::size_t readNameValue(const char* text, std::size_t position, std::string& name, std::string& value)
{
    const TextLines lines(text + position); // a byte at a time, as readLine
    std::string_view nameView;
    std::string_view valueView;
    const char* next = lines.readNameValue(text + position, nameView, valueView);
    name.assign(nameView);
    if (valueView.data() != nullptr) // the line had an "="
        value.assign(valueView);
    return static_cast<std::size_t>(next - text);
}

Ref<zavMsg> parseMessage(const char* text)
{
    return MessageReader::parse(text, std::strlen(text));
}

Ref<zavMsg> parseMessage(const char* text, std::size_t length)
{
    return MessageReader::parse(text, length);
}

std::span<const char> zavMsg::getText()
{
    if (text)
        return {text, textLength};

    std::size_t length =
        msgType.size() + source.size() + target.size() + schemaClass.size() + schemaType.size() + fixedTextLength;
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

// Small helpers for byte strings, one set for the whole program and its port lister: case, trimming,
// splitting and reading numbers. Strings are 8-bit bytes throughout: a letter is 'A' to 'Z' or 'a'
// to 'z', and every other byte, those above 127 included, stands for itself; nothing here knows
// about character sets. The parts that parsers call per line or per byte are inline and never
// allocate.
#pragma once

#include <charconv>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// ---- Case ----

// The byte lowered if it is 'A' to 'Z' (they differ from 'a' to 'z' only in the 0x20 bit).
constexpr char lowerByte(char c) noexcept
{
    const bool capital = static_cast<unsigned char>(c - 'A') < 26;
    return static_cast<char>(c | (capital ? 0x20 : 0));
}

// A copy in which the bytes 'A' to 'Z' are lowered.
std::string toLower(std::string_view s);

// toLower on s itself, so that a field can be stored without a temporary.
void lowerInPlace(std::string& s) noexcept;

// Whole texts, with the letters A to Z and a to z taken as equal. No lowered copy is made.
constexpr bool equalsIgnoringCase(std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerByte(a[i]) != lowerByte(b[i]))
            return false;
    return true;
}

constexpr bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) noexcept
{
    return text.size() >= prefix.size() && equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// The order of the lowered texts, byte by byte as unsigned values, a prefix first: the order in
// which a case-blind map keeps its names.
constexpr bool lessIgnoringCase(std::string_view a, std::string_view b) noexcept
{
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < common; ++i) {
        const char x = lowerByte(a[i]);
        const char y = lowerByte(b[i]);
        if (x != y)
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    return a.size() < b.size();
}

// ---- Trimming ----

// Space and tab: what people pad words with in settings and on the command line.
inline constexpr auto isBlank = [](char c) noexcept { return c == ' ' || c == '\t'; };

// Blanks, carriage return and line feed: what peers pad the lines, names and values of a Zav
// message with. Other control characters (vertical tab, form feed) are no padding: peers never
// send them as such.
inline constexpr auto isBlankOrLineEnd = [](char c) noexcept {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
};

// s without the characters for which isTrimmed holds at its start, its end, or both: a view into
// s, so s must outlive it. By default blanks and line ends are trimmed.
template <typename IsTrimmed = decltype(isBlankOrLineEnd)>
constexpr std::string_view trimStart(std::string_view s, IsTrimmed isTrimmed = isBlankOrLineEnd) noexcept
{
    std::size_t begin = 0;
    while (begin < s.size() && isTrimmed(s[begin]))
        ++begin;
    return s.substr(begin);
}

template <typename IsTrimmed = decltype(isBlankOrLineEnd)>
constexpr std::string_view trimEnd(std::string_view s, IsTrimmed isTrimmed = isBlankOrLineEnd) noexcept
{
    std::size_t end = s.size();
    while (end > 0 && isTrimmed(s[end - 1]))
        --end;
    return s.substr(0, end);
}

template <typename IsTrimmed = decltype(isBlankOrLineEnd)>
constexpr std::string_view trim(std::string_view s, IsTrimmed isTrimmed = isBlankOrLineEnd) noexcept
{
    return trimEnd(trimStart(s, isTrimmed), isTrimmed);
}

// ---- Splitting ----

// Splits s at the first occurrence of separator: left becomes the trimmed part before it, right
// the trimmed part after it (views into s). Without the separator gives false and leaves left and
// right as they were (the message parser relies on that to keep its emptied value).
constexpr bool splitAtView(std::string_view s, char separator, std::string_view& left, std::string_view& right) noexcept
{
    const std::size_t at = s.find(separator);
    if (at == std::string_view::npos)
        return false;
    left = trim(s.substr(0, at));
    right = trim(s.substr(at + 1));
    return true;
}

// splitAtView into strings of their own.
bool splitAt(std::string_view s, char separator, std::string& left, std::string& right);

// text cut at every separator, as the settings' lists of addresses and the command line's lists of
// tests are cut: the pieces untrimmed and in order, empty ones kept ("a,,b" gives "a", "" and "b";
// the empty text one empty piece). Views into text.
std::vector<std::string_view> splitList(std::string_view text, char separator = ',');

// ---- Numbers ----

// A signed decimal read as atol reads it, as Zav peers and the port lister's readers have always
// read their numbers: leading white space (space, \t to \r), an optional sign, then the digits up to
// the first other character; 0 without digits. Beyond the 32-bit range gives the nearest limit,
// where atol would be undefined.
inline std::int32_t cappedInt32(std::string_view text) noexcept
{
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r')))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    // Unsigned: from_chars then takes no second sign, as atol takes none.
    std::uint32_t magnitude = 0;
    if (std::from_chars(text.data() + at, text.data() + text.size(), magnitude).ec == std::errc::result_out_of_range)
        magnitude = std::numeric_limits<std::uint32_t>::max();
    constexpr std::uint32_t maxPositive = std::numeric_limits<std::int32_t>::max();
    if (negative)
        return magnitude > maxPositive ? std::numeric_limits<std::int32_t>::min()
                                       : -static_cast<std::int32_t>(magnitude);
    return magnitude > maxPositive ? std::numeric_limits<std::int32_t>::max() : static_cast<std::int32_t>(magnitude);
}

// The whole of text as an unsigned number in base 10 or 16 (digits of either case): nothing but
// digits, no sign, blank or "0x". None for an empty text, any other character, or a number beyond
// the range of Number.
template <std::unsigned_integral Number>
inline std::optional<Number> wholeNumber(std::string_view text, int base = 10) noexcept
{
    Number value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, base);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

} // namespace common

// Byte-string helpers of the messaging library, also used by the application scan. Strings are
// 8-bit bytes throughout: nothing here knows about character sets.
#pragma once

#include <string>
#include <string_view>

namespace zav {

// The byte lowered if it is 'A' to 'Z' (they differ from 'a' to 'z' only in the 0x20 bit).
constexpr char lowerByte(char c) noexcept
{
    const bool capital = static_cast<unsigned char>(c - 'A') < 26;
    return static_cast<char>(c | (capital ? 0x20 : 0));
}

// A copy in which the bytes 'A' to 'Z' are lowered; every other byte, those above 127 included,
// stays as it is.
std::string toLower(std::string_view s);

// toLower on s itself, so that a field can be stored without a temporary.
void lowerInPlace(std::string& s) noexcept;

// A copy without leading and trailing spaces, tabs, carriage returns and line feeds. Other control
// characters (vertical tab, form feed) stay: peers never send them as padding.
std::string trim(std::string_view s);

// trim as a view into s, for the parser, which must not allocate per line.
inline std::string_view trimView(std::string_view s)
{
    const auto trimmed = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t begin = 0;
    std::size_t end = s.size();
    while (begin < end && trimmed(s[begin]))
        ++begin;
    while (end > begin && trimmed(s[end - 1]))
        --end;
    return s.substr(begin, end - begin);
}

// Splits s at the first occurrence of separator: left becomes the trimmed part before it, right
// the trimmed part after it. Without the separator gives false and leaves left and right as they
// were (the parser relies on that to keep its emptied value).
bool splitAt(std::string_view s, char separator, std::string& left, std::string& right);

// splitAt into views of s.
inline bool splitAtView(std::string_view s, char separator, std::string_view& left, std::string_view& right)
{
    const std::size_t at = s.find(separator);
    if (at == std::string_view::npos)
        return false;
    left = trimView(s.substr(0, at));
    right = trimView(s.substr(at + 1));
    return true;
}

} // namespace zav

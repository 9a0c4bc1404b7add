// Byte-string helpers of the messaging library, also used by the application scan. Strings are
// 8-bit bytes throughout: nothing here knows about character sets.
#pragma once

#include <string>
#include <string_view>

namespace zav {

// A copy in which the bytes 'A' to 'Z' are lowered; every other byte, those above 127 included,
// stays as it is.
std::string toLower(std::string_view s);

// A copy without leading and trailing spaces, tabs, carriage returns and line feeds. Other control
// characters (vertical tab, form feed) stay: peers never send them as padding.
std::string trim(std::string_view s);

// trim as a view into s, for the parser, which must not allocate per line.
std::string_view trimView(std::string_view s);

// Splits s at the first occurrence of separator: left becomes the trimmed part before it, right
// the trimmed part after it. Without the separator gives false and leaves left and right as they
// were (the parser relies on that to keep its emptied value).
bool splitAt(std::string_view s, char separator, std::string& left, std::string& right);

// splitAt into views of s.
bool splitAtView(std::string_view s, char separator, std::string_view& left, std::string_view& right);

} // namespace zav

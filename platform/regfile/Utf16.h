// Conversions between the UTF-16LE of a Windows registry export and the 8-bit strings that the
// rest of the program uses (UTF-8, the code page of a Linux system). Bytes that are not UTF-8 go
// to UTF-16 as the lone surrogates U+DC80 to U+DCFF and come back as the same bytes, so that any
// 8-bit string survives the round trip through a UTF-16 file.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Whole code units only: an odd last byte is dropped. Unpaired surrogates outside the escape
// range become U+FFFD.
std::string utf16leToUtf8(std::string_view utf16le);
std::string utf8ToUtf16le(std::string_view text);

} // namespace platform

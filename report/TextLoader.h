#pragma once

#include <string>

namespace report {

// Longest text that loadText gives; a longer one is cut after this many bytes.
inline constexpr std::size_t kMaxLoadedTextLength = 255;

// The text of that number from the program's text table, at most 255 bytes;
// empty for a number without a text.
std::string loadText(int number);

} // namespace report

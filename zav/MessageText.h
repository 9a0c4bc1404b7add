// The text form of a Zav message, as it travels in one UDP datagram:
//
//   zav-cmnd            message type
//   {
//   hop=1
//   source=zib-sondrik.one
//   target=*
//   }
//   hbeat.request       schema class "." schema type
//   {
//   command=request     one line per value of every item
//   }
//
// We write exactly this, every line ended by a line feed. Other applications are less tidy, so the
// parser also takes carriage returns as line ends, skips blank lines, ignores blanks around lines,
// names and values, and takes the header keys in any order. zavMsg::getText writes the form.
#pragma once

#include "zav/zavMsg.h"

#include <cstddef>
#include <string>

namespace zav {

// A new message read from a NUL-terminated text, or none when the text is not a message. Reads
// nothing past the first NUL. The message keeps the text it was read from, up to the end of the
// body's closing line, as its cached text (without a NUL). Never throws for any input.
[[nodiscard]] Ref<zavMsg> parseMessage(const char* text);
// The same for the length bytes at text, as a datagram arrives: read up to the first NUL among
// them, and nothing past them (no NUL is needed after them).
[[nodiscard]] Ref<zavMsg> parseMessage(const char* text, std::size_t length);

// Reads the next line that holds anything besides blanks, from position on. line becomes that line
// trimmed. Gives the position just after its line feed or carriage return, or the position of the
// NUL when the text ends first; at the end every further call gives an empty line there.
std::size_t readLine(const char* text, std::size_t position, std::string& line);

// Reads the next line and splits it at its first "=" into the trimmed name and value. A line
// without "=" is all name and leaves value as it was. Gives the position readLine gave.
std::size_t readNameValue(const char* text, std::size_t position, std::string& name, std::string& value);

} // namespace zav

// JSON members for what the network sent, written the way the findings document writes its strings
// (common::appendJsonString): always valid JSON, no control character raw (C0, DEL and C1 as
// \u00XX), UTF-8 text kept readable, U+FFFD for a byte that is not part of well-formed UTF-8. A
// text that is not well-formed UTF-8 is also given whole, in hex, in a member of its own named
// NAME_bytes, so that nothing it held is lost.
#pragma once

#include <string>
#include <string_view>

namespace app {

// Appends "name":"text" and, when text is not well-formed UTF-8, ,"name_bytes":"HEX". `name` is
// ours and written as it is.
void appendJsonMember(std::string& out, std::string_view name, std::string_view text);

} // namespace app

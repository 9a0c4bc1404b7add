/*
 * Writes one JSON member for text from the network, and adds a second member with the same bytes
 * in hex when the text is not well-formed UTF-8.
 */
#include "app/watchview/JsonString.h"

#include "common/JsonText.h"
#include "common/Utf8.h"

namespace app {

void appendJsonMember(std::string& out, std::string_view name, std::string_view text)
{
    out += '"';
    out += name;
    out += "\":";
    common::appendJsonString(out, text);
    if (common::isUtf8(text))
        return;
    out += ",\"";
    out += name;
    out += "_bytes\":\"";
    out += common::hexBytes(text);
    out += '"';
}

} // namespace app

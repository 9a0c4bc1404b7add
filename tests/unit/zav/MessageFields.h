// Renders a message's fields on one line, so that tables of cases can state the expected message
// in one readable string: "type|hop|source|target|class|type|name[value][value] name[value]".
// An item without values shows as its bare name.
#pragma once

#include "zav/zavMsg.h"

#include <string>

inline std::string fieldsOf(const zav::zavMsg& msg)
{
    std::string out = msg.getMsgType() + '|' + std::to_string(msg.getHop()) + '|' + msg.getSource() + '|' +
                      msg.getTarget() + '|' + msg.getSchemaClass() + '|' + msg.getSchemaType() + '|';
    bool first = true;
    for (const auto& item : msg.getItems()) {
        if (!first)
            out += ' ';
        first = false;
        out += item->getName();
        for (const std::string& value : item->getValues())
            out += '[' + value + ']';
    }
    return out;
}

// Every byte of the message's text, as long as getText says (a built text's NUL included).
inline std::string textOf(zav::zavMsg& msg)
{
    const auto text = msg.getText();
    return std::string(text.data(), text.size());
}

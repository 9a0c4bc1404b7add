// A registry value read as text, the one way every reader of the settings reads one: absent,
// present but not a string, or a string with its text. The transport takes the text of a string
// and nothing else; the diagnostic tests also tell the other two apart.
#pragma once

#include <string>
#include <string_view>

namespace platform {

class RegistryKey;

struct StringValue {
    enum class State {
        Absent,     // no such value, or it could not be read
        NotAString, // any type but REG_SZ, REG_EXPAND_SZ and REG_MULTI_SZ included
        String,
    };
    State state = State::Absent;
    // A string's data up to its first zero byte, or all of it when it holds none.
    std::string text;
};

// Asks for the size of the value's data, then reads type and data into a buffer of that size. The
// text never reaches past the data actually read. A value that changes between the two queries so
// that the second one fails counts as absent.
StringValue readStringValue(const RegistryKey& key, std::string_view name);

} // namespace platform

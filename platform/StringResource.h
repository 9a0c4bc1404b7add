// The program's own string resources, where the system keeps them in the program file (Windows'
// STRINGTABLE, read as LoadStringA reads it). The texts themselves are the resources' (resources/).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace platform {

// The string of that number from the program's own module, cut after `maxLength` bytes; empty for
// a number without a string. None where the system keeps no string resources: the caller then
// takes the table it carries.
std::optional<std::string> loadStringResource(int number, std::size_t maxLength);

} // namespace platform

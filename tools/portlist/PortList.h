// The list itself: every socket of the four tables with its holder, formatted as the file's lines.
#pragma once

#include <string>
#include <string_view>

namespace portlist {

// Appends one line per socket to `list`; false when none of the socket tables can be read.
bool listSockets(std::string& list);

// Writes the list to `path` (created or truncated, mode 0644 before the umask; a symbolic link is
// refused). 0 on success, otherwise the errno value.
int writeListFile(const char* path, std::string_view list);

} // namespace portlist

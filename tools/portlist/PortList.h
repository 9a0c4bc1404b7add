// The list itself: every socket of the system's tables with its holder, one line each, the same
// columns on every system (main.cpp's help names them).
#pragma once

#include "ProcessDetails.h"
#include "SocketTable.h"

#include <string>

namespace portlist {

// Appends one line per socket to `list`; false when none of the socket tables can be read.
bool listSockets(std::string& list);

// The socket's line, its 20 columns separated by tabs and ended by a line feed. `process` is the
// holder's (none where no process is known: those columns stay empty). Texts are written as they
// are: the parts that read them from the system have made them safe to show, as only they know
// their character set.
std::string formatLine(const Socket& socket, const ProcessDetails* process);

} // namespace portlist

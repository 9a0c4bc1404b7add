// What the program's standard output and standard error are, as the terminal program needs to know
// to colour its findings, wrap them and draw its progress line: a console (a terminal) or a file or
// a pipe, whether it takes control sequences, and its width. Asking also readies the stream: on
// Windows a console gets its text through WriteConsoleW and its virtual terminal sequences
// switched on. A terminal's isatty and ioctl here (posix/), the Windows console there (win32/).
#pragma once

#include <cstddef>

namespace platform {

struct ConsoleStream {
    bool isConsole = false;      // a console or terminal, not a file or a pipe
    bool takesSequences = false; // and it interprets control sequences
    std::size_t columns = 0;     // its width; 0 when not known
};

ConsoleStream prepareStandardOutput();
ConsoleStream prepareStandardError();

} // namespace platform

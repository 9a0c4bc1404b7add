// The Windows console (cmd, PowerShell, Windows Terminal) takes the same control sequences as a
// terminal once ENABLE_VIRTUAL_TERMINAL_PROCESSING is on, which Windows 10 and later allow; a
// console that refuses it takes none, and neither does a file or a pipe. A console gets its text
// through WriteConsoleW, so that names outside its code page show as they are; a file or a pipe
// gets the UTF-8 bytes.
#include "platform/ConsoleStream.h"

#include "platform/win32/WideConsoleBuffer.h"

#include <windows.h>

#include <iostream>

namespace platform {

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

namespace {

struct Console {
    HANDLE handle = nullptr;
    bool isConsole = false;      // the handle is a console, not a file or a pipe
    bool takesSequences = false; // and it interprets control sequences
    std::size_t columns = 0;
};

Console consoleOf(DWORD which)
{
    Console console;
    HANDLE handle = ::GetStdHandle(which);
    DWORD mode = 0;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode))
        return console;
    console.handle = handle;
    console.isConsole = true;
    console.takesSequences = (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
                             ::SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
    CONSOLE_SCREEN_BUFFER_INFO information{};
    if (::GetConsoleScreenBufferInfo(handle, &information)) {
        const int width = information.srWindow.Right - information.srWindow.Left + 1;
        console.columns = width > 0 ? static_cast<std::size_t>(width) : 0;
    }
    return console;
}

// The stream writes to the console through WriteConsoleW from now on. The buffer is never freed:
// the runtime flushes std::cout and std::cerr after every object of ours is gone.
void writeWide(std::ostream& stream, const Console& console)
{
    if (!console.isConsole)
        return;
    stream.flush();
    stream.rdbuf(new WideConsoleBuffer(console.handle));
}

ConsoleStream prepare(std::ostream& stream, DWORD which)
{
    const Console console = consoleOf(which);
    writeWide(stream, console);
    return ConsoleStream{console.isConsole, console.takesSequences, console.columns};
}

} // namespace

ConsoleStream prepareStandardOutput()
{
    return prepare(std::cout, STD_OUTPUT_HANDLE);
}

ConsoleStream prepareStandardError()
{
    return prepare(std::cerr, STD_ERROR_HANDLE);
}

} // namespace platform

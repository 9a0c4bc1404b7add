// The Windows console's input: one stream of records for keys, changes of the window's size, the
// mouse and the focus. The live table wants the characters of the keys pressed and whether the
// window's buffer changed size; ConsoleKeys and ConsoleResizes each take their part of the one
// stream, so whichever reads first keeps the other's part for it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace platform {

// Where the records come from: the console's input buffer, or records played back in a test.
class ConsoleRecordSource {
public:
    virtual ~ConsoleRecordSource() = default;
    // Appends the records that wait now, without waiting; false when the console cannot be read
    // (it has gone).
    virtual bool readWaiting(std::vector<INPUT_RECORD>& records) = 0;
};

class ConsoleInput {
public:
    explicit ConsoleInput(ConsoleRecordSource& source) : source_(source) {}

    // Reads the records that wait and keeps their keys and resizes for the takers; the others (the
    // mouse, the focus, the menu) are dropped.
    void pump();
    // The characters of the keys pressed since the last call, UTF-8. `closed` once the console could
    // not be read.
    std::string takeKeys(bool& closed);
    // Whether the window's buffer changed size since the last call.
    bool takeResized();

private:
    void decode(const INPUT_RECORD& record);

    ConsoleRecordSource& source_;
    std::wstring keys_; // UTF-16 as the records bring it: a character in two records stays whole
    bool resized_ = false;
    bool closed_ = false;
};

// The input of this process's console: standard input.
ConsoleInput& standardConsoleInput();

} // namespace platform

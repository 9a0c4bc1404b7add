// The findings on a Windows console. Our texts are UTF-8; a console given bytes reads them in its
// output code page (437, 850, 1252...) and shows "H├╝b" for "Hüb", and "?" for what the page lacks.
// So the bytes are turned into UTF-16 here and written with WriteConsoleW, which shows every
// character the console's font has. Only for a console: a file or a pipe gets the UTF-8 bytes.
#pragma once

#include <windows.h>

#include <streambuf>
#include <string>

namespace platform {

class WideConsoleBuffer final : public std::streambuf {
public:
    explicit WideConsoleBuffer(HANDLE console) : console_(console) {}

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* bytes, std::streamsize count) override;
    int sync() override;

private:
    // Writes what is pending up to the last whole character; a character cut between two writes
    // waits for its other bytes.
    bool writeWholeCharacters();

    HANDLE console_;
    std::string pending_;
};

} // namespace platform

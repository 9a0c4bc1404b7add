// A file created anew for writing, as the report file is: an existing file of that name is replaced
// and truncated. A symbolic link planted at the name is refused, not followed, and so is anything
// that is not a regular file (a FIFO would otherwise block the program for ever).
#pragma once

#include <string>
#include <string_view>

namespace platform {

class OutputFile {
public:
    explicit OutputFile(const std::string& path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // Why the file could not be created (an errno value); 0 when it is open.
    int openError() const { return openError_; }

    // Writes every byte or remembers that a write failed; never throws.
    void write(std::string_view bytes);
    // Closes the file; false when a write or the close itself failed.
    bool close();
    bool writeFailed() const { return writeFailed_; }

private:
    int fd_ = -1;
    int openError_ = 0;
    bool writeFailed_ = false;
};

} // namespace platform

// A file written whole or not at all, as the report file is. The bytes are kept in memory and go,
// in one or a few writes, to a temporary file beside the name; only when every byte is written and
// flushed to the disk is the temporary file renamed over the name. On any failure the file that
// was there stays as it was, byte for byte, and the temporary file is removed.
//
// Refused at the name, as a file that cannot be created: a symbolic link (never followed), anything
// that is not a regular file (a FIFO, a device, a folder), and a file without any write permission
// bit, also for root, who would otherwise replace a read-only report.
//
// The file always belongs to the user who runs the program: a report that root writes over another
// user's file in a shared folder is root's, so that user cannot rewrite it after the rename. A new
// file gets the mode 0666 less the umask, never writable by group or others; a replaced file that
// was ours keeps its permission bits. While the temporary file exists, a signal that ends the
// process removes it first (on POSIX systems; see platform/posix/TemporaryFileCleanup.h).
#pragma once

#include "platform/SystemError.h"

#include <memory>
#include <string>
#include <string_view>

namespace platform {

class OutputFile {
public:
    explicit OutputFile(const std::string& path);
    // Without a close, the temporary file is removed and the name keeps what it held.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool isOpen() const noexcept;
    // Why the file could not be created; none when it is open.
    SystemError openError() const { return openError_; }

    // Keeps the bytes for the file (writing them out now and then, when many have gathered); a
    // failure is remembered, never thrown.
    void write(std::string_view bytes);
    // Writes what is left, flushes the file to the disk and puts it in place under the name. False
    // when it could not: error() says why, and the name keeps what it held.
    bool close();
    bool writeFailed() const { return static_cast<bool>(error_); }
    // Why the file could not be created or written; none while all is well.
    SystemError error() const { return error_; }

private:
    void fail(SystemError error);
    void flushBuffer();
    void discard();

    // The system's part, one per system (posix/OutputFile.cpp, win32/OutputFile.cpp); the buffer,
    // the order of the commit and the discard are written once (OutputFile.cpp).
    // Checks the name and creates the temporary file beside it; why not, when it cannot.
    SystemError createTemporary();
    // Writes some of `bytes`, again when a signal cuts the call short; how many in `written`, never
    // none without a reason.
    SystemError writeSome(std::string_view bytes, std::size_t& written);
    SystemError flushToDisk();
    SystemError closeTemporary();
    // Puts the temporary file in place of the name.
    SystemError moveIntoPlace();
    // After the move: the temporary name is gone; the name is made to last.
    void settle();
    // Closes the temporary file if open and removes it if it exists.
    void removeTemporary();
    // The error of a write or close when no file is open.
    static SystemError notOpen();

    std::string path_;
    std::string temporaryPath_;
    std::string buffer_;
    // The temporary file while it is open: a descriptor here, a HANDLE on Windows. Deleted by the
    // system's part, where the type is whole.
    struct OpenFile;
    struct DeleteOpenFile {
        void operator()(OpenFile* file) const noexcept;
    };
    std::unique_ptr<OpenFile, DeleteOpenFile> file_;
    SystemError openError_;
    SystemError error_;
    bool closed_ = false;
};

} // namespace platform

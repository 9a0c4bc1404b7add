// The buffer, the commit and the discard of the file written whole, the same on every system; the
// system's part (creating the temporary file, writing, flushing to the disk, the move into place,
// the removal) lies in posix/OutputFile.cpp and win32/OutputFile.cpp.
#include "platform/OutputFile.h"

namespace platform {

namespace {

// Bytes that gather before they are written out: a report of a thousand applications is written in
// a few calls, and memory stays bounded whatever the size.
constexpr std::size_t kWriteChunk = 1 << 20;

} // namespace

OutputFile::OutputFile(const std::string& path) : path_(path)
{
    if (const SystemError failed = createTemporary()) {
        openError_ = error_ = failed;
        temporaryPath_.clear();
    }
}

OutputFile::~OutputFile()
{
    discard();
}

void OutputFile::fail(SystemError error)
{
    if (!error_)
        error_ = error;
}

void OutputFile::write(std::string_view bytes)
{
    if (!isOpen() || closed_) {
        fail(notOpen());
        return;
    }
    if (error_)
        return;
    buffer_.append(bytes);
    if (buffer_.size() >= kWriteChunk)
        flushBuffer();
}

void OutputFile::flushBuffer()
{
    std::string_view rest(buffer_);
    while (!rest.empty() && !error_) {
        std::size_t written = 0;
        if (const SystemError failed = writeSome(rest, written))
            fail(failed);
        else
            rest.remove_prefix(written);
    }
    buffer_.clear();
}

bool OutputFile::close()
{
    if (closed_ || !isOpen()) {
        fail(notOpen());
        return false;
    }
    closed_ = true;
    if (!error_)
        flushBuffer();
    if (!error_)
        fail(flushToDisk());
    // Closed whatever came before, so that the discard below can remove it.
    fail(closeTemporary());
    if (!error_)
        fail(moveIntoPlace());
    if (error_) {
        discard();
        return false;
    }
    settle();
    temporaryPath_.clear();
    return true;
}

void OutputFile::discard()
{
    removeTemporary();
    temporaryPath_.clear();
    buffer_.clear();
}

} // namespace platform

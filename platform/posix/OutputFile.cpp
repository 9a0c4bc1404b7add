#include "platform/OutputFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

OutputFile::OutputFile(const std::string& path)
{
    // O_NONBLOCK keeps the open itself from waiting on a FIFO; the file type is checked right after.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) {
        openError_ = errno;
        return;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        openError_ = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fd_ = fd;
}

OutputFile::~OutputFile()
{
    close();
}

void OutputFile::write(std::string_view bytes)
{
    if (fd_ < 0) {
        writeFailed_ = true;
        return;
    }
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            writeFailed_ = true;
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

bool OutputFile::close()
{
    if (fd_ < 0)
        return !writeFailed_;
    if (::close(fd_) != 0)
        writeFailed_ = true;
    fd_ = -1;
    return !writeFailed_;
}

} // namespace platform

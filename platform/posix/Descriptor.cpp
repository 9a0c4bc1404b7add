#include "platform/posix/Descriptor.h"

#include <unistd.h>

namespace platform {

void Descriptor::reset(int fd) noexcept
{
    if (fd_ >= 0 && fd_ != fd)
        ::close(fd_);
    fd_ = fd;
}

bool Descriptor::close() noexcept
{
    // Linux frees the descriptor even when close fails, so it is never closed twice.
    return fd_ < 0 || ::close(std::exchange(fd_, -1)) == 0;
}

} // namespace platform

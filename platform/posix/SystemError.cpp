#include "platform/SystemError.h"

#include <cerrno>
#include <cstring>
#include <ostream>

namespace platform {

SystemError SystemError::last() noexcept
{
    return SystemError(errno);
}

bool SystemError::wouldBlock() const noexcept
{
    return code_ == EAGAIN; // EWOULDBLOCK is the same value here
}

bool SystemError::interrupted() const noexcept
{
    return code_ == EINTR;
}

bool SystemError::addressInUse() const noexcept
{
    return code_ == EADDRINUSE;
}

bool SystemError::accessDenied() const noexcept
{
    return code_ == EACCES;
}

std::string SystemError::message() const
{
    return std::strerror(code_);
}

std::ostream& operator<<(std::ostream& out, SystemError error)
{
    return out << error.code();
}

} // namespace platform

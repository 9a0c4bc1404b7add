// Winsock's error codes (WSAGetLastError, the thread's last error), and their text from the system.
#include "platform/SystemError.h"

#include <winsock2.h>
#include <windows.h>

#include <ostream>

namespace platform {

SystemError SystemError::last() noexcept
{
    return SystemError(::WSAGetLastError());
}

bool SystemError::wouldBlock() const noexcept
{
    return code_ == WSAEWOULDBLOCK;
}

bool SystemError::interrupted() const noexcept
{
    return false; // no signal cuts a Winsock call short
}

bool SystemError::addressInUse() const noexcept
{
    return code_ == WSAEADDRINUSE;
}

bool SystemError::accessDenied() const noexcept
{
    return code_ == WSAEACCES;
}

std::string SystemError::message() const
{
    char* text = nullptr;
    const DWORD length =
        ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, static_cast<DWORD>(code_), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                         reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length > 0 ? std::string(text, length) : "Error " + std::to_string(code_);
    if (text != nullptr)
        ::LocalFree(text);
    // The system's texts end in a full stop and a line break.
    while (!message.empty() &&
           (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' || message.back() == '.'))
        message.pop_back();
    return message;
}

std::ostream& operator<<(std::ostream& out, SystemError error)
{
    return out << error.code();
}

} // namespace platform

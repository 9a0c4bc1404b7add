// Why a call to the system failed, as the system says it: errno here, a Winsock or Win32 error code
// on Windows. Callers ask what kind of failure it was and take the system's own text for it; they
// never compare codes, which differ between systems.
#pragma once

#include <iosfwd>
#include <string>

namespace platform {

class SystemError {
public:
    // No failure.
    constexpr SystemError() noexcept = default;
    // The system's code for a failure (0: none).
    constexpr SystemError(int code) noexcept : code_(code) {}

    // The code of the call that failed, of the thread that made it: errno, or WSAGetLastError().
    static SystemError last() noexcept;

    constexpr int code() const noexcept { return code_; }
    constexpr explicit operator bool() const noexcept { return code_ != 0; }
    constexpr bool operator==(const SystemError&) const noexcept = default;

    // Nothing to do without a wait: a non-blocking socket had no datagram.
    bool wouldBlock() const noexcept;
    // A signal cut the call short; the same call may be made again. Never so on Windows.
    bool interrupted() const noexcept;
    // The address and port are held by another socket.
    bool addressInUse() const noexcept;
    // The port may not be had by this process (a privileged port, a rule that forbids it).
    bool accessDenied() const noexcept;

    // The system's text for the failure, as strerror gives it here ("Address already in use").
    std::string message() const;

private:
    int code_ = 0;
};

// The code, for test failure messages.
std::ostream& operator<<(std::ostream& out, SystemError error);

} // namespace platform

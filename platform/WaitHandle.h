// Something the system can wait on beside a socket, such as the run's cancel signal: a descriptor
// that polls readable here, an event object (a HANDLE) on Windows. The handle only names it; its
// owner keeps it open.
#pragma once

#include <cstdint>

namespace platform {

class WaitHandle {
public:
    // None: a wait watches nothing besides its socket.
    constexpr WaitHandle() noexcept = default;
    // The system's handle: a descriptor, or a HANDLE's value.
    constexpr explicit WaitHandle(std::intptr_t native) noexcept : native_(native) {}

    // The handle as the transport's receive takes it, an int with -1 for none. A descriptor fits,
    // and so does a Windows handle: its value has 32 significant bits, even in a 64-bit process.
    static constexpr WaitHandle fromWakeEvent(int wakeEvent) noexcept { return WaitHandle(wakeEvent); }
    constexpr int wakeEvent() const noexcept { return static_cast<int>(native_); }

    constexpr std::intptr_t native() const noexcept { return native_; }
    constexpr bool none() const noexcept { return native_ == -1; }
    constexpr bool operator==(const WaitHandle&) const noexcept = default;

private:
    std::intptr_t native_ = -1;
};

} // namespace platform

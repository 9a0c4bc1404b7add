// A file descriptor with one owner: closed when its holder goes or is reset, handed on by moving.
// Every descriptor that the POSIX code holds is held in one, so that no way out of a function
// leaks it.
#pragma once

#include <utility>

namespace platform {

class Descriptor {
public:
    constexpr Descriptor() noexcept = default;
    // Takes over `fd`; -1 (what a failed call gives) is none.
    constexpr explicit Descriptor(int fd) noexcept : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.fd_, -1));
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const noexcept { return fd_; }
    bool valid() const noexcept { return fd_ >= 0; }
    explicit operator bool() const noexcept { return valid(); }

    // Closes the descriptor held, if any, and takes over `fd`.
    void reset(int fd = -1) noexcept;
    // Hands the descriptor over to the caller, who closes it; none is held afterwards.
    int release() noexcept { return std::exchange(fd_, -1); }
    // Closes the descriptor now; false when the system reported an error, which for a file just
    // written is the last chance to hear of a failed write. True when none was held.
    bool close() noexcept;

private:
    int fd_ = -1;
};

} // namespace platform

// One use of the socket library: started at construction asking for the version we work with, and
// cleaned up when the last holder goes, on every path that started it. The tests hold one while
// they probe; the transport holds one for as long as it lives.
#pragma once

#include "platform/SocketLibrary.h"

#include <cstdint>
#include <optional>
#include <utility>

namespace platform {

class SocketLibraryUse {
public:
    explicit SocketLibraryUse(SocketLibrary& library)
        : library_(&library), granted_(library.startup(requiredSocketVersion))
    {}
    ~SocketLibraryUse() { end(); }
    SocketLibraryUse(SocketLibraryUse&& other) noexcept
        : library_(other.library_), granted_(std::exchange(other.granted_, std::nullopt))
    {}
    SocketLibraryUse& operator=(SocketLibraryUse&& other) noexcept
    {
        if (this != &other) {
            end();
            library_ = other.library_;
            granted_ = std::exchange(other.granted_, std::nullopt);
        }
        return *this;
    }
    SocketLibraryUse(const SocketLibraryUse&) = delete;
    SocketLibraryUse& operator=(const SocketLibraryUse&) = delete;

    bool started() const noexcept { return granted_.has_value(); }
    // The version granted; none when the library could not be started.
    std::optional<std::uint16_t> granted() const noexcept { return granted_; }
    // Exactly the version asked for; a library grants an older one when it has no newer one.
    bool grantedRequiredVersion() const noexcept { return granted_ == requiredSocketVersion; }

    // Ends the use now (cleanup), before the holder goes; nothing when it was not started.
    void end() noexcept
    {
        if (std::exchange(granted_, std::nullopt))
            library_->cleanup();
    }

private:
    SocketLibrary* library_;
    std::optional<std::uint16_t> granted_;
};

} // namespace platform

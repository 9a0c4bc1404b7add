// One use of the socket library by a test: started at construction asking for version 2.2, and
// cleaned up when the object goes, on every path that started it.
#pragma once

#include "platform/SocketLibrary.h"

#include <cstdint>
#include <optional>

class SocketLibraryUse {
public:
    static constexpr std::uint16_t kRequiredVersion = platform::socketVersion(2, 2);

    explicit SocketLibraryUse(platform::SocketLibrary& library)
        : library_(library), granted_(library.startup(kRequiredVersion))
    {
    }
    ~SocketLibraryUse()
    {
        if (granted_)
            library_.cleanup();
    }
    SocketLibraryUse(const SocketLibraryUse&) = delete;
    SocketLibraryUse& operator=(const SocketLibraryUse&) = delete;

    bool started() const { return granted_.has_value(); }
    // Exactly 2.2, as asked for; a library grants an older version when it has no newer one.
    bool grantedRequiredVersion() const { return granted_ == kRequiredVersion; }

private:
    platform::SocketLibrary& library_;
    std::optional<std::uint16_t> granted_;
};

// This PC's IPv4 addresses as the host name lookup gives them: gethostname, then gethostbyname on
// that name, in the order of its address list. Winsock must be started around the lookup: it is
// started here for the lookup's own use.
#pragma once

#include "platform/HostAddresses.h"

namespace platform {

class Win32HostAddresses final : public HostAddresses {
public:
    std::vector<std::uint32_t> lookup() const override;
};

} // namespace platform

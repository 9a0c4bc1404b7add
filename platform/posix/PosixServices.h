// The platform services of this system, made once at start-up: the registry store that
// ZAV_REGISTRY names (else /etc/zav/registry.reg), BSD sockets, the interface addresses, the
// child-process launcher, the cancel signal of the run and the system log. The front ends hand
// services() down to every test.
#pragma once

#include "platform/CancelSignal.h"
#include "platform/Services.h"
#include "platform/posix/FileRegistry.h"
#include "platform/posix/PosixHostAddresses.h"
#include "platform/posix/PosixProcessLauncher.h"
#include "platform/posix/PosixSocketLibrary.h"
#include "platform/posix/PosixSystemLog.h"

namespace platform {

class PosixServices {
public:
    PosixServices();
    PosixServices(const PosixServices&) = delete;
    PosixServices& operator=(const PosixServices&) = delete;

    const Services& services() const { return services_; }
    // The registry store's file: the one ZAV_REGISTRY names, else /etc/zav/registry.reg.
    static std::string settingsStore() { return FileRegistry::pathFromEnvironment(); }

private:
    CancelSignal cancel_;
    PosixProcessLauncher launcher_;
    FileRegistry registry_;
    PosixSocketLibrary sockets_;
    PosixHostAddresses hostAddresses_;
    PosixSystemLog systemLog_;
    Services services_;
};

} // namespace platform

// The platform services of Windows, made once at start-up: the registry, Winsock, the host name
// lookup, CreateProcess in a job object, the cancel signal's event and the Application event log.
// The front ends hand services() down to every test, as with platform/posix/PosixServices.h.
#pragma once

#include "platform/CancelSignal.h"
#include "platform/Services.h"
#include "platform/win32/Win32HostAddresses.h"
#include "platform/win32/Win32ProcessLauncher.h"
#include "platform/win32/Win32Registry.h"
#include "platform/win32/Win32SocketLibrary.h"
#include "platform/win32/Win32SystemLog.h"

#include <string>

namespace platform {

class Win32Services {
public:
    Win32Services();
    Win32Services(const Win32Services&) = delete;
    Win32Services& operator=(const Win32Services&) = delete;

    const Services& services() const { return services_; }

    // Where the settings live, as the user would look for them.
    static std::string settingsStore() { return "HKEY_LOCAL_MACHINE\\SOFTWARE\\Zav"; }

private:
    CancelSignal cancel_;
    Win32ProcessLauncher launcher_;
    Win32Registry registry_;
    Win32SocketLibrary sockets_;
    Win32HostAddresses hostAddresses_;
    Win32SystemLog systemLog_;
    Services services_;
};

} // namespace platform

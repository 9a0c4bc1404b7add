// The services of the system the program runs on, for the front ends' main: the Win32 ones on
// Windows, the POSIX ones elsewhere. Each offers services() and settingsStore(), where the Zav
// settings are read from, as the user would look for them.
#pragma once

#ifdef _WIN32
#include "platform/win32/Win32Services.h"
#else
#include "platform/posix/PosixServices.h"
#endif

namespace platform {

#ifdef _WIN32
using SystemServices = Win32Services;
#else
using SystemServices = PosixServices;
#endif

} // namespace platform

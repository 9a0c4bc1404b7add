#include "platform/win32/Win32Services.h"

namespace platform {

Win32Services::Win32Services() : services_{cancel_, launcher_, registry_, sockets_, hostAddresses_, systemLog_}
{}

} // namespace platform

#include "platform/Privileges.h"

#include <unistd.h>

namespace platform {

bool runsAsAdministrator()
{
    return ::geteuid() == 0;
}

} // namespace platform

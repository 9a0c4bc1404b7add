#include "platform/posix/PosixServices.h"

namespace platform {

PosixServices::PosixServices()
    : registry_(FileRegistry::pathFromEnvironment()), services_{cancel_,  launcher_,      registry_,
                                                                sockets_, hostAddresses_, systemLog_}
{}

} // namespace platform

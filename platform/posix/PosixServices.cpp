#include "platform/posix/PosixServices.h"

namespace platform {

PosixServices::PosixServices()
    : registry_(FileRegistry::fromEnvironment()), services_{cancel_,  launcher_,      registry_,
                                                            sockets_, hostAddresses_, systemLog_}
{}

} // namespace platform

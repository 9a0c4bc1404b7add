#include "platform/posix/PosixServices.h"

namespace platform {

PosixServices::PosixServices()
    : registry_(FileRegistry::pathFromEnvironment()),
      services_{cancel_, registry_, sockets_, hostAddresses_}
{
}

} // namespace platform

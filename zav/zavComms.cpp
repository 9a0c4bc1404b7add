#include "zav/zavComms.h"

namespace zav {

zavComms::zavComms() = default;

zavComms::~zavComms() = default;

bool zavComms::open()
{
    isOpen = true;
    return true;
}

void zavComms::close()
{
    isOpen = false;
}

void releaseComms(zavComms* comms)
{
    if (comms == nullptr)
        return;
    comms->close();
    delete comms;
}

} // namespace zav

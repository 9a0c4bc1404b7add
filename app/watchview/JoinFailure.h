// Why a window's watch could not join the Zav network, in one sentence for the window to show
// (the terminal prints the network tests' findings instead).
#pragma once

#include "zav/zavUDP.h"

#include <string>

namespace app {

std::string joinFailureText(const zav::UDPFailure& failure);

} // namespace app

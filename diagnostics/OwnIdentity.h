// How this tool shows itself on the Zav network: the source its messages come from, and what its
// heartbeat announces besides the receive port.
#pragma once

#include <string_view>

namespace diagnostics {

namespace own_identity {

// Whole text, compared with case: our heartbeat echoed by the hub carries exactly this.
inline constexpr std::string_view ownSource = "zib-sondrik.one";
inline constexpr std::string_view ownVersion = "1.0.0";
inline constexpr int ownInterval = 5; // minutes

} // namespace own_identity

} // namespace diagnostics

// What every PC of a Zav installation shares: the port its hub owns, and the key under which the
// network settings that all Zav applications of the PC read are kept.
#pragma once

#include <cstdint>
#include <string_view>

namespace zav_network {

// The hub of each PC owns this UDP port; every Zav message is broadcast to it.
inline constexpr std::uint16_t kHubPort = 3865;

// Under HKEY_LOCAL_MACHINE.
inline constexpr std::string_view kSettingsKey = "SOFTWARE\\Zav";
inline constexpr std::string_view kBroadcastAddressValue = "BroadcastAddress";
inline constexpr std::string_view kListenOnAddressValue = "ListenOnAddress";
// The list of senders as the settings test judges it (the transport reads its own value).
inline constexpr std::string_view kListenToAddressesValue = "ListenToAddresses";

// Keywords, compared with case.
inline constexpr std::string_view kAnyLocal = "ANY_LOCAL"; // ListenOn: every address of this PC
inline constexpr std::string_view kAny = "ANY";            // ListenTo: every sender
// The recommended broadcast address. It converts to the same all-ones value as a failed
// conversion, so only this exact text is taken for it.
inline constexpr std::string_view kAllOnesBroadcast = "255.255.255.255";

} // namespace zav_network

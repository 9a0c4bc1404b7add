// The numbers that registry callers pass and get back, with the values Windows gives them, so that
// code written against the registry reads the same here and on Windows. The names avoid the
// Windows macros (KEY_READ and the rest), which a Windows build will have in scope as well.
#pragma once

#include <cstdint>

namespace platform {

// Access masks.
inline constexpr std::uint32_t kKeyRead = 0x20019;       // KEY_READ
inline constexpr std::uint32_t kKeyWow64_32Key = 0x0200; // KEY_WOW64_32KEY: the 32-bit view

// Value types.
inline constexpr std::uint32_t kRegNone = 0;
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;
inline constexpr std::uint32_t kRegMultiSz = 7;
inline constexpr std::uint32_t kRegQword = 11;

// Results of the registry operations (Windows system error codes; 0 is success).
inline constexpr std::uint32_t kErrorSuccess = 0;
inline constexpr std::uint32_t kErrorFileNotFound = 2;        // no such key, or no such value
inline constexpr std::uint32_t kErrorAccessDenied = 5;        // the store may not be read
inline constexpr std::uint32_t kErrorMoreData = 234;          // the buffer is smaller than the value
inline constexpr std::uint32_t kErrorRegistryIoFailed = 1016; // the store is no ordinary file, or reading it failed

} // namespace platform

// The numbers that registry callers pass and get back, with the values Windows gives them, so that
// code written against the registry reads the same here and on Windows. The names avoid the
// Windows macros (KEY_READ and the rest), which a Windows build will have in scope as well.
#pragma once

#include <cstdint>

namespace platform {

// Access masks.
inline constexpr std::uint32_t kKeyQueryValue = 0x0001;
inline constexpr std::uint32_t kKeySetValue = 0x0002;
inline constexpr std::uint32_t kKeyCreateSubKey = 0x0004;
inline constexpr std::uint32_t kKeyRead = 0x20019;        // KEY_READ
inline constexpr std::uint32_t kKeyWrite = 0x20006;       // KEY_WRITE
inline constexpr std::uint32_t kKeyWow64_32Key = 0x0200;  // KEY_WOW64_32KEY: the 32-bit view
inline constexpr std::uint32_t kKeyAllAccess = 0xF003F;   // KEY_ALL_ACCESS, what a created key grants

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
inline constexpr std::uint32_t kErrorFileNotFound = 2;       // no such key, or no such value
inline constexpr std::uint32_t kErrorPathNotFound = 3;       // the store's folder is missing
inline constexpr std::uint32_t kErrorAccessDenied = 5;       // the store may not be read, or not written
inline constexpr std::uint32_t kErrorInvalidParameter = 87;  // a key or value name the store cannot hold
inline constexpr std::uint32_t kErrorMoreData = 234;         // the buffer is smaller than the value
inline constexpr std::uint32_t kErrorRegistryIoFailed = 1016; // reading or writing the store failed
inline constexpr std::uint32_t kErrorKeyDeleted = 1018;      // the key went away while it was open
inline constexpr std::uint32_t kErrorTimeout = 1460;         // another writer held the store too long

} // namespace platform

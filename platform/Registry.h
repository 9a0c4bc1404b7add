// The registry, HKEY_LOCAL_MACHINE only, with the operations our callers make and the outcomes they
// rely on. We only read it. Key paths and value names compare without regard to case. Results are
// Windows error codes (platform/RegistryCodes.h). Strings travel as 8-bit bytes, as the "A" calls
// give them.
#pragma once

#include "platform/RegistryCodes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// What a query of one value gives: on success the type code and the size of the data in bytes.
// A missing value gives kErrorFileNotFound; a buffer too small for the data gives kErrorMoreData
// with the size it would need.
struct ValueQuery {
    std::uint32_t error = kErrorSuccess;
    std::uint32_t type = kRegNone;
    std::uint32_t size = 0;
};

// An open key. Destroying it closes it (RegCloseKey).
class RegistryKey {
public:
    virtual ~RegistryKey() = default;

    // RegQueryValueExA without a buffer: the type and the size of the data.
    virtual ValueQuery queryValueSize(std::string_view name) const = 0;
    // RegQueryValueExA with a buffer: copies the data into `buffer` and never past its end. Data
    // stored without a terminating zero byte is given as it is, without one.
    virtual ValueQuery queryValue(std::string_view name, std::span<std::uint8_t> buffer) const = 0;
};

// A key, or why it could not be opened (error is then nonzero and key empty).
struct OpenedKey {
    std::unique_ptr<RegistryKey> key;
    std::uint32_t error = kErrorSuccess;
};

// Why the store that holds the registry could not be read at all: where it is, and the system's
// reason ("Permission denied", "Is a directory").
struct StoreFault {
    std::string place;
    std::string reason;
    bool operator==(const StoreFault&) const = default;
};

// Where a registry kept as a file lies (so on Linux, where the Zav settings are such a file), for
// advice that names it: its path, whether the variable ZAV_REGISTRY chose it, and whether there is
// a file there at all (a missing one reads as an empty registry, and would otherwise go unnoticed).
struct SettingsFile {
    std::string path;
    bool namedByEnvironment = false;
    bool present = false;
    bool operator==(const SettingsFile&) const = default;
};

class Registry {
public:
    virtual ~Registry() = default;

    // RegOpenKeyExA(HKEY_LOCAL_MACHINE, subKey, 0, access): kErrorFileNotFound for a missing
    // key, kErrorAccessDenied when the store cannot be read. The empty path is the root.
    virtual OpenedKey openKey(std::string_view subKey, std::uint32_t access) = 0;
    // Whether the store itself can be read: none when it can, or when there is none at all (a
    // missing store is an empty registry). A registry that the system keeps has no such fault.
    virtual std::optional<StoreFault> storeFault() { return std::nullopt; }
    // Whether KEY_WOW64_32KEY opens other keys than KEY_READ alone: so in the registry of 64-bit
    // Windows, where a 64-bit program reads the 32-bit view only when it asks for it. A store with
    // one view gives the same keys either way.
    virtual bool viewsDiffer() const { return false; }
    // Where the values of `subKey` are read from, as the user would look for them: the store file
    // here, the key's full path in the registry that the system keeps.
    virtual std::string location(std::string_view subKey) const { return "HKEY_LOCAL_MACHINE\\" + std::string(subKey); }
    // The file the store is, looked at now; none for a registry that the system keeps (Windows).
    virtual std::optional<SettingsFile> settingsFile() { return std::nullopt; }
};

} // namespace platform

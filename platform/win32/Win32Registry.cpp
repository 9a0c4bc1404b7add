#include "platform/win32/Win32Registry.h"

#include <windows.h>

#include <algorithm>
#include <string>

namespace platform {
namespace {

class Win32RegistryKey final : public RegistryKey {
public:
    explicit Win32RegistryKey(HKEY key) : key_(key) {}
    ~Win32RegistryKey() override { ::RegCloseKey(key_); }
    Win32RegistryKey(const Win32RegistryKey&) = delete;
    Win32RegistryKey& operator=(const Win32RegistryKey&) = delete;

    ValueQuery queryValueSize(std::string_view name) const override
    {
        const std::string valueName(name);
        DWORD type = REG_NONE;
        DWORD size = 0;
        const LONG error = ::RegQueryValueExA(key_, valueName.c_str(), nullptr, &type, nullptr, &size);
        return {static_cast<std::uint32_t>(error), static_cast<std::uint32_t>(type), static_cast<std::uint32_t>(size)};
    }

    ValueQuery queryValue(std::string_view name, std::span<std::uint8_t> buffer) const override
    {
        const std::string valueName(name);
        DWORD type = REG_NONE;
        // The registry never writes past the size it is given, and says ERROR_MORE_DATA instead.
        DWORD size = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), MAXDWORD));
        const LONG error = ::RegQueryValueExA(key_, valueName.c_str(), nullptr, &type,
                                              buffer.empty() ? nullptr : buffer.data(), &size);
        return {static_cast<std::uint32_t>(error), static_cast<std::uint32_t>(type), static_cast<std::uint32_t>(size)};
    }

private:
    HKEY key_;
};

} // namespace

OpenedKey Win32Registry::openKey(std::string_view subKey, std::uint32_t access)
{
    const std::string path(subKey);
    HKEY key = nullptr;
    const LONG error = ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, static_cast<REGSAM>(access), &key);
    if (error != ERROR_SUCCESS)
        return {nullptr, static_cast<std::uint32_t>(error)};
    return {std::make_unique<Win32RegistryKey>(key), kErrorSuccess};
}

} // namespace platform

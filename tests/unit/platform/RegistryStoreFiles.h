// Helpers for the registry store tests: store files made byte by byte, and reading a value the
// way our callers do (open, size query, data query into a buffer of exactly that size).
#pragma once

#include "platform/Registry.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace registry_test {

inline constexpr std::string_view kVersion5 = "Windows Registry Editor Version 5.00";
inline constexpr std::string_view kVersion4 = "REGEDIT4";

// UTF-16LE of ASCII text, with the BOM when asked: how a Windows export is stored. Written
// independently of the store's own conversion, so that a fault there cannot hide here.
inline std::string utf16(std::string_view ascii, bool bom = false)
{
    std::string out = bom ? std::string("\xFF\xFE") : std::string();
    for (char c : ascii) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

inline std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int value : values)
        out.push_back(static_cast<char>(value));
    return out;
}

struct ReadValue {
    std::uint32_t type = 0;
    std::string data;
    bool operator==(const ReadValue&) const = default;
};

inline void PrintTo(const ReadValue& value, std::ostream* out)
{
    *out << "type " << value.type << ", " << value.data.size() << " bytes:";
    for (char c : value.data)
        *out << ' ' << std::hex << (static_cast<unsigned>(c) & 0xff) << std::dec;
}

// The value, or none when the size query fails.
inline std::optional<ReadValue> readValue(const platform::RegistryKey& key, std::string_view name)
{
    const platform::ValueQuery size = key.queryValueSize(name);
    if (size.error != platform::kErrorSuccess)
        return std::nullopt;
    std::vector<std::uint8_t> buffer(size.size);
    const platform::ValueQuery data = key.queryValue(name, buffer);
    if (data.error != platform::kErrorSuccess || data.size != size.size)
        return std::nullopt;
    return ReadValue{data.type, std::string(buffer.begin(), buffer.end())};
}

inline std::optional<ReadValue> readValue(platform::Registry& registry, std::string_view path, std::string_view name)
{
    const platform::OpenedKey opened = registry.openKey(path, platform::kKeyRead);
    if (!opened.key)
        return std::nullopt;
    return readValue(*opened.key, name);
}

inline ReadValue sz(std::string_view text)
{
    return {platform::kRegSz, std::string(text) + '\0'};
}

} // namespace registry_test

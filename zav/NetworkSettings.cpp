#include "zav/NetworkSettings.h"

#include "platform/HostAddresses.h"
#include "platform/Registry.h"
#include "zav/EventLog.h"

#include <algorithm>
#include <cstdio>
#include <span>

namespace zav {

std::unique_ptr<platform::RegistryKey> openRegistryKey(platform::Registry& registry, std::string_view path)
{
    platform::OpenedKey view32 = registry.openKey(path, platform::kKeyRead | platform::kKeyWow64_32Key);
    if (view32.key)
        return std::move(view32.key);
    platform::OpenedKey plain = registry.openKey(path, platform::kKeyRead);
    if (plain.key)
        return std::move(plain.key);
    // The path comes from the caller: it is an argument of the format, never the format.
    static constexpr char format[] = "Failed to open registry key: %.*s, Error code with KEY_WOW64_32KEY flag = "
                                     "0x%.8x, Error code without KEY_WOW64_32KEY flag = 0x%.8x";
    const int pathLength = static_cast<int>(path.size());
    const unsigned first = view32.error;
    const unsigned second = plain.error;
    std::string text(static_cast<std::size_t>(std::snprintf(nullptr, 0, format, pathLength, path.data(),
                                                            first, second)),
                     '\0');
    std::snprintf(text.data(), text.size() + 1, format, pathLength, path.data(), first, second);
    logError(text);
    return nullptr;
}

std::optional<std::string> queryStringValue(const platform::RegistryKey& key, std::string_view name)
{
    const platform::ValueQuery size = key.queryValueSize(name);
    if (size.error != platform::kErrorSuccess)
        return std::nullopt;
    std::string buffer(size.size, '\0');
    const platform::ValueQuery data =
        key.queryValue(name, std::span(reinterpret_cast<std::uint8_t*>(buffer.data()), buffer.size()));
    if (data.error != platform::kErrorSuccess || data.type != platform::kRegSz)
        return std::nullopt;
    buffer.resize(std::min<std::size_t>(data.size, buffer.size()));
    return buffer.substr(0, buffer.find('\0'));
}

void readNetworkSettings(NetworkSettings& settings, platform::Registry& registry)
{
    const std::unique_ptr<platform::RegistryKey> key = openRegistryKey(registry, zavSettingsKey);
    if (!key)
        return;

    if (const auto text = queryStringValue(*key, broadcastAddressValue)) {
        if (const std::uint32_t address = addressOf(*text); address != addressNone)
            settings.broadcastAddress = address;
    }

    if (const auto text = queryStringValue(*key, listenOnAddressValue); text && *text != anyLocalKeyword) {
        if (const std::uint32_t address = addressOf(*text); address != addressNone) {
            settings.listenOnAddress = address;
            // What we parsed, in four decimal numbers: never the stored text, whose form (octal,
            // hex) other applications may read otherwise.
            settings.remoteIp = dottedAddress(address);
        }
    }

    // Anything but the exact keyword turns the filter on, even text that yields no address.
    if (const auto text = queryStringValue(*key, listenToAddressValue); text && *text != anyKeyword) {
        settings.listenToActive = true;
        std::string_view rest = *text;
        while (true) {
            const std::size_t comma = rest.find(',');
            if (const std::uint32_t address = addressOf(rest.substr(0, comma)); address != addressNone)
                settings.listenToAddresses.push_back(address);
            if (comma == std::string_view::npos)
                break;
            rest.remove_prefix(comma + 1);
        }
    }
}

bool collectHostAddresses(NetworkSettings& settings, const platform::HostAddresses& host)
{
    settings.hostAddresses = host.lookup();
    return !settings.hostAddresses.empty();
}

void chooseRemoteIp(NetworkSettings& settings, const platform::HostAddresses& host)
{
    collectHostAddresses(settings, host);
    settings.remoteIp = std::string(loopbackText);
    const std::uint32_t loopback = addressOf(loopbackText);
    for (const std::uint32_t address : settings.hostAddresses) {
        if (address != loopback) {
            settings.remoteIp = dottedAddress(address);
            break;
        }
    }
}

} // namespace zav

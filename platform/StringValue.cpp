#include "platform/StringValue.h"

#include "platform/Registry.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace platform {

StringValue readStringValue(const RegistryKey& key, std::string_view name)
{
    const ValueQuery size = key.queryValueSize(name);
    if (size.error != kErrorSuccess)
        return {};
    std::vector<std::uint8_t> buffer(size.size);
    const ValueQuery data = key.queryValue(name, buffer);
    if (data.error != kErrorSuccess)
        return {};
    if (data.type != kRegSz)
        return {StringValue::State::NotAString, {}};
    const auto read = buffer.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(data.size, buffer.size()));
    const auto end = std::find(buffer.begin(), read, std::uint8_t{0});
    return {StringValue::State::String, std::string(buffer.begin(), end)};
}

} // namespace platform

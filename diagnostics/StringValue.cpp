#include "diagnostics/StringValue.h"

#include "platform/Registry.h"

#include <algorithm>
#include <cstdint>
#include <vector>

StringValue readStringValue(const platform::RegistryKey& key, std::string_view name)
{
    const platform::ValueQuery size = key.queryValueSize(name);
    if (size.error != platform::kErrorSuccess)
        return {};
    std::vector<std::uint8_t> buffer(size.size);
    const platform::ValueQuery data = key.queryValue(name, buffer);
    if (data.error != platform::kErrorSuccess)
        return {};
    if (data.type != platform::kRegSz)
        return {StringValue::State::NotAString, {}};
    const auto read = buffer.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(data.size, buffer.size()));
    const auto end = std::find(buffer.begin(), read, std::uint8_t{0});
    return {StringValue::State::String, std::string(buffer.begin(), end)};
}

#include "HubDatagrams.h"

#include "Program.h"

#include <chrono>
#include <string_view>

namespace testing_support {

namespace {

std::string fromHex(std::string_view hex)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return bytes;
}

} // namespace

std::optional<std::string> hubHears(ChildProgram& hub, const std::vector<std::string>& parts)
{
    while (const std::optional<std::string> line = hub.readLine(std::chrono::seconds(15))) {
        const std::size_t hex = line->rfind(' ');
        if (!line->starts_with("datagram ") || hex == std::string::npos)
            continue;
        const std::string text = fromHex(std::string_view(*line).substr(hex + 1));
        bool all = true;
        for (const std::string& part : parts)
            all = all && text.find(part) != std::string::npos;
        if (all)
            return text;
    }
    return std::nullopt;
}

} // namespace testing_support

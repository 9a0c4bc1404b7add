#include "app/runner/ProgressText.h"

#include <algorithm>

namespace app {

std::string testingText(std::string_view testName)
{
    return "Testing: " + std::string(testName);
}

std::string waitText(platform::WaitKind kind, std::chrono::milliseconds left)
{
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(std::max(left, std::chrono::milliseconds(0)));
    const std::string count = std::to_string(seconds.count()) + " s";
    switch (kind) {
    case platform::WaitKind::Reply:
        return "Waiting for replies, " + count + " left";
    case platform::WaitKind::Retry:
        return "Network connection failed; retrying in " + count;
    case platform::WaitKind::Helper:
        return "Listing the ports in use, " + count + " left";
    }
    return "Waiting, " + count + " left"; // not reached: every kind is named above
}

} // namespace app

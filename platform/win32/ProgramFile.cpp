#include "platform/ProgramFile.h"

#include <windows.h>

#include <vector>

namespace platform {

std::optional<std::string> runningProgramFile()
{
    // GetModuleFileNameA cuts a longer path short and says so only by filling the buffer.
    for (DWORD size = MAX_PATH + 1; size <= 32768 + 1; size *= 2) {
        std::vector<char> buffer(size);
        const DWORD length = ::GetModuleFileNameA(nullptr, buffer.data(), size);
        if (length == 0)
            return std::nullopt;
        if (length < size - 1)
            return std::string(buffer.data(), length);
    }
    return std::nullopt;
}

} // namespace platform

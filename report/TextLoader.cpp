#include "report/TextLoader.h"

#ifdef _WIN32
#include <windows.h>
#else
#include "resources/TextTable.h"
#endif

namespace report {

#ifdef _WIN32

// The program's STRINGTABLE, generated at build time from the same table as the Linux build's
// (resources/windows), read from the program's own module.
std::string loadText(int number)
{
    char buffer[kMaxLoadedTextLength + 1];
    const int length =
        LoadStringA(GetModuleHandleA(nullptr), static_cast<UINT>(number), buffer, static_cast<int>(sizeof buffer));
    return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

#else

std::string loadText(int number)
{
    return std::string(findText(number).substr(0, kMaxLoadedTextLength));
}

#endif

} // namespace report

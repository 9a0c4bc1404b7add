#include "platform/win32/SystemLibraryFunction.h"

#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

namespace platform {

FARPROC findSystemLibraryFunction(const wchar_t* library, const char* name) noexcept
{
    // Loading an already loaded library only counts it once more; it is never freed, as an
    // imported one would not be.
    const HMODULE module = ::LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return module != nullptr ? ::GetProcAddress(module, name) : nullptr;
}

} // namespace platform

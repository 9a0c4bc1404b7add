// A function of a Windows system library, found when first asked for instead of imported. Every
// imported library is loaded and set up before main, on every start of the program, and some pull
// in many others (shell32 the window system, iphlpapi the DNS client): the terminal program
// imports only what each of its runs needs, and loads the rest here, where a run needs it.
#pragma once

#include <windows.h>

namespace platform {

// The address of `name` in `library`, loaded from the system folder only (never from the
// program's or the current folder) and kept loaded; null when either is missing.
FARPROC findSystemLibraryFunction(const wchar_t* library, const char* name) noexcept;

// The same, typed: `Function` is the function's type, e.g. decltype(::SHGetFolderPathW).
template <typename Function>
Function* systemLibraryFunction(const wchar_t* library, const char* name) noexcept
{
    // Through a function type without parameters, the cast that -Wcast-function-type allows.
    return reinterpret_cast<Function*>(reinterpret_cast<void (*)()>(findSystemLibraryFunction(library, name)));
}

} // namespace platform

#include "platform/StringResource.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

namespace {

// The string of that number as its STRINGTABLE block holds it: blocks of 16 counted UTF-16 strings,
// block n + 1 holding numbers 16n to 16n + 15. Empty where there is none.
std::wstring_view findStringResource(HMODULE module, unsigned number)
{
    const HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(number / 16 + 1), MAKEINTRESOURCEW(6)); // RT_STRING
    if (found == nullptr)
        return {};
    const HGLOBAL loaded = ::LoadResource(module, found);
    const auto* entry = loaded != nullptr ? static_cast<const wchar_t*>(::LockResource(loaded)) : nullptr;
    if (entry == nullptr)
        return {};
    const std::size_t blockLength = ::SizeofResource(module, found) / sizeof(wchar_t);
    const wchar_t* const end = entry + blockLength;
    for (unsigned index = 0; entry < end; ++index) {
        const std::size_t length = static_cast<std::uint16_t>(*entry++);
        if (length > static_cast<std::size_t>(end - entry))
            return {};
        if (index == number % 16)
            return {entry, length};
        entry += length;
    }
    return {};
}

} // namespace

// The program's STRINGTABLE (resources/windows), read from the program's own module. Read from the
// resource itself rather than through LoadStringA, whose library (user32) costs the terminal
// program much of its start (the window system is set up with it); in the ANSI code page, as
// LoadStringA gives it.
std::optional<std::string> loadStringResource(int number, std::size_t maxLength)
{
    const std::wstring_view text = findStringResource(::GetModuleHandleW(nullptr), static_cast<unsigned>(number));
    if (text.empty())
        return std::string();
    const int wideLength = static_cast<int>(text.size());
    const int length = ::WideCharToMultiByte(CP_ACP, 0, text.data(), wideLength, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return std::string();
    std::string converted(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, text.data(), wideLength, converted.data(), length, nullptr, nullptr);
    if (converted.size() > maxLength)
        converted.resize(maxLength);
    return converted;
}

} // namespace platform

#include "platform/WorkingFolder.h"

#include "platform/win32/SystemLibraryFunction.h"
#include "platform/win32/Win32Handle.h"

#include <windows.h>
#include <shlobj.h>
#include <winternl.h>

#include <optional>
#include <string>
#include <vector>

namespace platform {
namespace {

// A folder as the file system knows it (volume and file index), so that two names of one folder
// (C:\Program Files\sondrik and its short or drive-letter forms) compare equal.
struct FolderIdentity {
    DWORD volume = 0;
    DWORD indexHigh = 0;
    DWORD indexLow = 0;
    bool operator==(const FolderIdentity&) const = default;
};

Win32Handle openFolder(const std::wstring& folder)
{
    return Win32Handle(::CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// The file index alone (FileInternalInformation), which the file system gives at once: the volume
// that GetFileInformationByHandle adds is a query to the system's mount manager, many milliseconds
// at a program's start under Wine, so it is asked for only when the indexes match.
std::optional<LONGLONG> fileIndexOf(HANDLE folder)
{
    constexpr auto kFileInternalInformation = static_cast<FILE_INFORMATION_CLASS>(6);
    IO_STATUS_BLOCK status{};
    LARGE_INTEGER index{};
    if (!NT_SUCCESS(::NtQueryInformationFile(folder, &status, &index, sizeof index, kFileInternalInformation)))
        return std::nullopt;
    return index.QuadPart;
}

std::optional<FolderIdentity> identityOf(HANDLE folder)
{
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(folder, &information))
        return std::nullopt;
    return FolderIdentity{information.dwVolumeSerialNumber, information.nFileIndexHigh, information.nFileIndexLow};
}

std::optional<std::wstring> programFolder()
{
    for (DWORD size = MAX_PATH + 1; size <= 32768 + 1; size *= 2) {
        std::vector<wchar_t> buffer(size);
        const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), size);
        if (length == 0)
            return std::nullopt;
        if (length < size - 1) {
            std::wstring path(buffer.data(), length);
            const std::size_t separator = path.find_last_of(L"\\/");
            if (separator == std::wstring::npos)
                return std::nullopt;
            return path.substr(0, separator + 1);
        }
    }
    return std::nullopt;
}

std::optional<std::wstring> currentFolder()
{
    const DWORD size = ::GetCurrentDirectoryW(0, nullptr);
    if (size == 0)
        return std::nullopt;
    std::vector<wchar_t> buffer(size);
    const DWORD length = ::GetCurrentDirectoryW(size, buffer.data());
    if (length == 0 || length >= size)
        return std::nullopt;
    return std::wstring(buffer.data(), length);
}

} // namespace

bool leaveInstallationFolder()
{
    const std::optional<std::wstring> program = programFolder();
    const std::optional<std::wstring> current = currentFolder();
    if (!program || !current)
        return false;
    const Win32Handle installed = openFolder(*program);
    const Win32Handle here = openFolder(*current);
    if (!installed.valid() || !here.valid())
        return false;
    const std::optional<LONGLONG> installedIndex = fileIndexOf(installed.get());
    if (installedIndex && fileIndexOf(here.get()) != installedIndex)
        return false; // another folder, whatever its volume
    const std::optional<FolderIdentity> installedIdentity = identityOf(installed.get());
    if (!installedIdentity || identityOf(here.get()) != installedIdentity)
        return false;
    // shell32 only here, where a run started in the installation folder needs it.
    const auto folderPath = systemLibraryFunction<decltype(::SHGetFolderPathW)>(L"shell32.dll", "SHGetFolderPathW");
    wchar_t localAppData[MAX_PATH] = {};
    if (folderPath == nullptr ||
        FAILED(folderPath(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, localAppData)))
        return false;
    const std::wstring own = std::wstring(localAppData) + L"\\sondrik";
    // Made by the first run of each user; ERROR_ALREADY_EXISTS on every later one.
    if (!::CreateDirectoryW(own.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
        return false;
    return ::SetCurrentDirectoryW(own.c_str()) != 0;
}

} // namespace platform

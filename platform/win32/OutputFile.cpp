// The system's part of the file written whole, on Windows. The bytes go with CreateFileW and WriteFile to a temporary file beside
// the name, opened for writing only and shared with nobody while it is written; only when every
// byte is written and flushed (FlushFileBuffers) does MoveFileExW put it in place of the name, which
// replaces the name itself, never what a link there points to. The path is UTF-8 here and goes to
// the wide calls as UTF-16, so that a folder named outside the ANSI code page is the folder meant.
//
// Refused at the name, with the system's own error as CreateFileW would give it: a reparse point
// (a symbolic link or a junction: ERROR_CANT_ACCESS_FILE), a folder or a read-only file
// (ERROR_ACCESS_DENIED), a file that another program holds open without sharing
// (ERROR_SHARING_VIOLATION) or that we may not write (ERROR_ACCESS_DENIED).
#include "platform/OutputFile.h"

#include "platform/win32/WideText.h"
#include "platform/win32/Win32Handle.h"

#include <algorithm>
#include <random>

namespace platform {
namespace {

constexpr int kNameAttempts = 100;

SystemError lastError()
{
    return SystemError(static_cast<int>(::GetLastError()));
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string fileNameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string randomSuffix()
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937 generator(std::random_device{}() ^ ::GetCurrentProcessId());
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string suffix;
    for (int i = 0; i < 6; ++i)
        suffix += kLetters[pick(generator)];
    return suffix;
}

// Why the name may not be replaced; none when it may.
SystemError checkName(const std::wstring& path)
{
    // The name itself, never what a link there points to: FILE_FLAG_OPEN_REPARSE_POINT. Only its
    // attributes are read, so this open disturbs nobody who holds the file.
    const Win32Handle name(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!name.valid()) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? SystemError() : SystemError(static_cast<int>(error));
    }
    // The attributes alone: GetFileInformationByHandle would add the volume, a query to the
    // system's mount manager that the check does not need.
    FILE_BASIC_INFO information{};
    if (!::GetFileInformationByHandleEx(name.get(), FileBasicInfo, &information, sizeof information))
        return lastError();
    const DWORD attributes = information.FileAttributes;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return SystemError(ERROR_CANT_ACCESS_FILE);
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return SystemError(ERROR_ACCESS_DENIED);
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return SystemError(ERROR_ACCESS_DENIED);
    // As CreateFileW would open it for the report: for writing, shared with nobody. This fails for
    // a file we may not write and for one another program holds open without sharing.
    const Win32Handle probe(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!probe.valid())
        return lastError();
    if (::GetFileType(probe.get()) != FILE_TYPE_DISK)
        return SystemError(ERROR_NOT_SUPPORTED);
    return {};
}

} // namespace

struct OutputFile::OpenFile {
    Win32Handle handle;
};

void OutputFile::DeleteOpenFile::operator()(OpenFile* file) const noexcept
{
    delete file;
}

SystemError OutputFile::createTemporary()
{
    file_.reset(new OpenFile);
    if (const SystemError refused = checkName(wideFromUtf8(path_)))
        return refused;
    const std::string stem = folderOf(path_) + "\\" + fileNameOf(path_) + ".";
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < kNameAttempts && file == INVALID_HANDLE_VALUE; ++attempt) {
        temporaryPath_ = stem + randomSuffix() + ".tmp";
        file = ::CreateFileW(wideFromUtf8(temporaryPath_).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (file == INVALID_HANDLE_VALUE)
        return lastError();
    file_->handle.reset(file);
    return {};
}

bool OutputFile::isOpen() const noexcept
{
    return file_ && file_->handle.valid();
}

SystemError OutputFile::notOpen()
{
    return SystemError(ERROR_INVALID_HANDLE);
}

SystemError OutputFile::writeSome(std::string_view bytes, std::size_t& written)
{
    DWORD count = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!::WriteFile(file_->handle.get(), bytes.data(), chunk, &count, nullptr))
        return lastError();
    if (count == 0)
        return SystemError(ERROR_WRITE_FAULT);
    written = count;
    return {};
}

SystemError OutputFile::flushToDisk()
{
    return ::FlushFileBuffers(file_->handle.get()) ? SystemError() : lastError();
}

SystemError OutputFile::closeTemporary()
{
    return ::CloseHandle(file_->handle.release()) ? SystemError() : lastError();
}

SystemError OutputFile::moveIntoPlace()
{
    return ::MoveFileExW(wideFromUtf8(temporaryPath_).c_str(), wideFromUtf8(path_).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? SystemError()
               : lastError();
}

// MOVEFILE_WRITE_THROUGH has made the move last already.
void OutputFile::settle()
{}

void OutputFile::removeTemporary()
{
    if (!file_)
        return;
    file_->handle.reset();
    if (!temporaryPath_.empty())
        ::DeleteFileW(wideFromUtf8(temporaryPath_).c_str());
}

} // namespace platform

// The report file on Windows. The bytes go with CreateFileA and WriteFile to a temporary file beside
// the name, opened for writing only and shared with nobody while it is written; only when every
// byte is written and flushed (FlushFileBuffers) does MoveFileExA put it in place of the name, which
// replaces the name itself, never what a link there points to.
//
// Refused at the name, with the errno value the POSIX build gives for the same case: a reparse
// point (a symbolic link or a junction: ELOOP), a folder (EISDIR), a read-only file (EACCES), a
// file that another program holds open without sharing (EBUSY) or that we may not write (EACCES).
#include "platform/OutputFile.h"

#include "platform/win32/Win32Handle.h"

#include <cerrno>
#include <algorithm>
#include <random>

namespace platform {
namespace {

constexpr std::size_t kWriteChunk = 1 << 20;
constexpr int kNameAttempts = 100;

int errnoOf(DWORD error)
{
    switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
        return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EBUSY;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return ENOENT;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    default:
        return EIO;
    }
}

int lastErrno()
{
    return errnoOf(::GetLastError());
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

// Why the name may not be replaced, as an errno value; 0 when it may.
int checkName(const std::string& path)
{
    // The name itself, never what a link there points to: FILE_FLAG_OPEN_REPARSE_POINT. Only its
    // attributes are read, so this open disturbs nobody who holds the file.
    const Win32Handle name(::CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!name.valid()) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? 0 : errnoOf(error);
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(name.get(), &information))
        return lastErrno();
    const DWORD attributes = information.dwFileAttributes;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return ELOOP;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return EISDIR;
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return EACCES;
    // As CreateFileA would open it for the report: for writing, shared with nobody. This fails for
    // a file we may not write and for one another program holds open without sharing.
    const Win32Handle probe(::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!probe.valid())
        return lastErrno();
    if (::GetFileType(probe.get()) != FILE_TYPE_DISK)
        return EINVAL;
    return 0;
}

HANDLE asHandle(int fd)
{
    return intToHandle(fd);
}

} // namespace

OutputFile::OutputFile(const std::string& path) : path_(path)
{
    if (const int refused = checkName(path); refused != 0) {
        openError_ = error_ = refused;
        return;
    }
    const std::string stem = folderOf(path) + "\\" + fileNameOf(path) + ".";
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < kNameAttempts && file == INVALID_HANDLE_VALUE; ++attempt) {
        temporaryPath_ = stem + randomSuffix() + ".tmp";
        file = ::CreateFileA(temporaryPath_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
        if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (file == INVALID_HANDLE_VALUE) {
        openError_ = error_ = lastErrno();
        temporaryPath_.clear();
        return;
    }
    fd_ = handleToInt(file);
}

OutputFile::~OutputFile()
{
    discard();
}

void OutputFile::fail(int error)
{
    if (error_ == 0)
        error_ = error;
}

void OutputFile::write(std::string_view bytes)
{
    if (fd_ < 0 || closed_) {
        fail(EBADF);
        return;
    }
    if (error_ != 0)
        return;
    buffer_.append(bytes);
    if (buffer_.size() >= kWriteChunk)
        flushBuffer();
}

void OutputFile::flushBuffer()
{
    std::string_view rest(buffer_);
    while (!rest.empty() && error_ == 0) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 1u << 30));
        if (!::WriteFile(asHandle(fd_), rest.data(), chunk, &written, nullptr))
            fail(lastErrno());
        else if (written == 0)
            fail(EIO);
        else
            rest.remove_prefix(written);
    }
    buffer_.clear();
}

bool OutputFile::close()
{
    if (closed_ || fd_ < 0) {
        fail(EBADF);
        return false;
    }
    closed_ = true;
    if (error_ == 0)
        flushBuffer();
    if (error_ == 0 && !::FlushFileBuffers(asHandle(fd_)))
        fail(lastErrno());
    if (!::CloseHandle(asHandle(fd_)))
        fail(lastErrno());
    fd_ = -1;
    if (error_ == 0 && !::MoveFileExA(temporaryPath_.c_str(), path_.c_str(),
                                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        fail(lastErrno());
    if (error_ != 0) {
        discard();
        return false;
    }
    temporaryPath_.clear();
    return true;
}

void OutputFile::discard()
{
    if (fd_ >= 0) {
        ::CloseHandle(asHandle(fd_));
        fd_ = -1;
    }
    if (!temporaryPath_.empty()) {
        ::DeleteFileA(temporaryPath_.c_str());
        temporaryPath_.clear();
    }
    buffer_.clear();
}

} // namespace platform

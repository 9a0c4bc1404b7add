// The system's part of the file written whole, on POSIX systems: the name checked with lstat, the
// temporary file created hidden beside it with O_EXCL and O_NOFOLLOW and known to the signal
// handlers' cleanup while it exists, written with write(2), flushed with fsync and put in place
// with rename(2), which replaces the name itself, never what a link there points to.
#include "platform/OutputFile.h"

#include "platform/posix/Descriptor.h"
#include "platform/posix/TemporaryFileCleanup.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

struct OutputFile::OpenFile {
    Descriptor fd;
    // The folder, held for a signal handler to remove the temporary file by its name in it even
    // after the working directory changed; and the slot that handler knows the file by.
    Descriptor folder;
    int cleanupSlot = -1;
};

namespace {

constexpr int kNameAttempts = 100;

// A new file: 0666 less the umask, but never writable by group or others, whatever the umask (some
// services run with 0): in a shared folder, another user must not rewrite the report behind the back
// of the person who reads it. The umask applies at the creation itself, so no other thread (the
// desktop's web engine creates files meanwhile) ever runs under a changed umask, and the temporary
// file is never writable by others, not even for a moment.
constexpr mode_t kNewFileMode = 0644;

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string fileNameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Six letters or digits, different on every call.
std::string randomSuffix()
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[6] = {};
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        static unsigned counter = 0;
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const unsigned long mixed = static_cast<unsigned long>(now.tv_nsec) ^
                                    (static_cast<unsigned long>(::getpid()) << 20) ^ (++counter * 2654435761u);
        for (std::size_t i = 0; i < sizeof bytes; ++i)
            bytes[i] = static_cast<unsigned char>(mixed >> (i * 5));
    }
    std::string suffix;
    for (const unsigned char byte : bytes)
        suffix += kLetters[byte % (sizeof kLetters - 1)];
    return suffix;
}

// Why the name may not be replaced, as an errno value; 0 when it may. `existing` is filled when a
// file is there.
int checkName(const std::string& path, struct stat& existing, bool& exists)
{
    exists = false;
    if (::lstat(path.c_str(), &existing) != 0)
        return errno == ENOENT ? 0 : errno;
    exists = true;
    if (S_ISLNK(existing.st_mode))
        return ELOOP; // as O_NOFOLLOW says it
    if (S_ISDIR(existing.st_mode))
        return EISDIR;
    if (!S_ISREG(existing.st_mode))
        return EINVAL;
    // Root passes every permission check: a file nobody may write is read-only for root too.
    if ((existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return EACCES;
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        return errno;
    return 0;
}

} // namespace

void OutputFile::DeleteOpenFile::operator()(OpenFile* file) const noexcept
{
    delete file;
}

SystemError OutputFile::createTemporary()
{
    file_.reset(new OpenFile);
    struct stat existing {};
    bool exists = false;
    if (const int refused = checkName(path_, existing, exists); refused != 0)
        return SystemError(refused);

    const std::string stem = folderOf(path_) + "/." + fileNameOf(path_) + ".";
    file_->folder.reset(::open(folderOf(path_).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    Descriptor& fd = file_->fd;
    for (int attempt = 0; attempt < kNameAttempts && !fd; ++attempt) {
        temporaryPath_ = stem + randomSuffix();
        // Remembered before it exists, so that no moment is left in which a signal finds it unknown.
        file_->cleanupSlot = file_->folder
                                 ? rememberTemporaryFile(file_->folder.get(), fileNameOf(temporaryPath_).c_str())
                                 : rememberTemporaryFile(AT_FDCWD, temporaryPath_.c_str());
        fd.reset(::open(temporaryPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFileMode));
        if (!fd) {
            const int why = errno;
            forgetTemporaryFile(std::exchange(file_->cleanupSlot, -1)); // not ours: another's file, or none
            errno = why;
            if (why != EEXIST)
                break;
        }
    }
    if (!fd)
        return SystemError::last();
    // The permission bits of a file that was ours are the user's choice and are kept; anyone else's
    // file is replaced by one of ours with the bits a new one gets (see kNewFileMode). The owner is
    // never handed back: see the header.
    if (exists && existing.st_uid == ::geteuid())
        (void)::fchmod(fd.get(), existing.st_mode & 0777);
    return {};
}

bool OutputFile::isOpen() const noexcept
{
    return file_ && file_->fd.valid();
}

SystemError OutputFile::notOpen()
{
    return SystemError(EBADF);
}

SystemError OutputFile::writeSome(std::string_view bytes, std::size_t& written)
{
    for (;;) {
        const ssize_t count = ::write(file_->fd.get(), bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return count < 0 ? SystemError::last() : SystemError(EIO);
        written = static_cast<std::size_t>(count);
        return {};
    }
}

SystemError OutputFile::flushToDisk()
{
    return ::fsync(file_->fd.get()) == 0 ? SystemError() : SystemError::last();
}

SystemError OutputFile::closeTemporary()
{
    return file_->fd.close() ? SystemError() : SystemError::last();
}

SystemError OutputFile::moveIntoPlace()
{
    return ::rename(temporaryPath_.c_str(), path_.c_str()) == 0 ? SystemError() : SystemError::last();
}

void OutputFile::settle()
{
    // A signal between the rename and here finds no file under the temporary name: nothing removed.
    forgetTemporaryFile(std::exchange(file_->cleanupSlot, -1));
    // The new name itself reaches the disk with its folder; a folder that cannot be synced (some
    // file systems refuse) does not undo a report that is complete.
    const Descriptor folder(::open(folderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder)
        (void)::fsync(folder.get());
}

void OutputFile::removeTemporary()
{
    if (!file_)
        return;
    file_->fd.reset();
    if (!temporaryPath_.empty())
        ::unlink(temporaryPath_.c_str());
    forgetTemporaryFile(std::exchange(file_->cleanupSlot, -1));
}

} // namespace platform

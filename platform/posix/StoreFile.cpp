#include "platform/posix/StoreFile.h"

#include "platform/RegistryCodes.h"
#include "platform/posix/Descriptor.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

std::uint32_t errorFor(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
        return kErrorAccessDenied;
    case ENOENT:
    case ENOTDIR:
        return kErrorPathNotFound;
    default:
        return kErrorRegistryIoFailed;
    }
}

// The temporary file of a write, removed unless it has been renamed into place.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string pattern) : path_(std::move(pattern))
    {
        fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
        if (fd_ < 0)
            error_ = errno;
    }
    ~TemporaryFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (fd_ >= 0 && !kept_)
            ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    int fd() const { return fd_; }
    int error() const { return error_; }
    const std::string& path() const { return path_; }
    void keep() { kept_ = true; }

private:
    std::string path_;
    int fd_ = -1;
    int error_ = 0;
    bool kept_ = false;
};

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The store's real place: writes replace the file a symbolic link points to, not the link.
std::string resolvedPath(const std::string& path)
{
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) != nullptr)
        return resolved;
    return path;
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether this process may replace the store: write the folder (for the temporary file and the
// rename) and, when the store exists, the store itself, so that a store made read-only stays so.
std::uint32_t checkWritable(const std::string& folder, const std::string& path)
{
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return errorFor(errno);
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT)
        return errorFor(errno);
    return kErrorSuccess;
}

// Waits for the exclusive lock, up to `wait`, so that a stuck writer cannot hang us for ever.
std::uint32_t lockExclusive(int fd, std::chrono::milliseconds wait)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return kErrorSuccess;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return kErrorRegistryIoFailed;
        if (std::chrono::steady_clock::now() >= deadline)
            return kErrorTimeout;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Temporary files of writers that were killed: only a writer holding the lock may remove them.
void removeStaleTemporaries(const std::string& folder, const std::string& prefix)
{
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(dir))
        if (std::string_view(entry->d_name).starts_with(prefix))
            stale.emplace_back(entry->d_name);
    for (const std::string& name : stale)
        ::unlinkat(::dirfd(dir), name.c_str(), 0);
    ::closedir(dir);
}

} // namespace

StoreFile::StoreFile(std::string path) : path_(std::move(path)) {}

StoreContent StoreFile::read() const
{
    StoreContent content;
    // O_NONBLOCK: a FIFO planted at the store's name must not block us; it is refused below.
    const Descriptor fd(::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            content.error = errorFor(errno);
        return content; // a missing store is an empty registry
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        content.error = kErrorRegistryIoFailed;
        return content;
    }
    content.exists = true;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            content.error = errorFor(errno);
            content.bytes.clear();
            return content;
        }
        if (got == 0)
            return content;
        content.bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

std::uint32_t StoreFile::update(const Edit& edit) const
{
    const auto reached = [this](StoreWriteStep step) {
        if (stepHook_)
            stepHook_(step);
    };
    const std::string path = resolvedPath(path_);
    const std::string folder = folderOf(path);
    const std::string name = nameOf(path);
    if (const std::uint32_t error = checkWritable(folder, path); error != kErrorSuccess)
        return error;

    const std::string lockPath = folder + "/" + name + ".lock";
    int lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (lockFd < 0 && errno == EACCES)
        lockFd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW); // flock needs no write right
    if (lockFd < 0)
        return errorFor(errno);
    const Descriptor lock(lockFd); // closing it releases the lock, also when the process dies
    if (const std::uint32_t error = lockExclusive(lock.get(), lockWait_); error != kErrorSuccess)
        return error;
    reached(StoreWriteStep::LockHeld);

    const StoreContent current = StoreFile(path).read();
    if (current.error != kErrorSuccess)
        return current.error;
    std::optional<std::string> replacement;
    if (const std::uint32_t error = edit(current.bytes, replacement); error != kErrorSuccess)
        return error;
    if (!replacement)
        return kErrorSuccess;

    const std::string tempPrefix = "." + name + ".tmp-";
    removeStaleTemporaries(folder, tempPrefix);
    TemporaryFile temp(folder + "/" + tempPrefix + "XXXXXX");
    if (temp.fd() < 0)
        return errorFor(temp.error());
    reached(StoreWriteStep::TempCreated);

    struct stat info {};
    if (current.exists && ::stat(path.c_str(), &info) == 0) {
        // The store keeps its owner and mode; a writer that cannot give them to the new file
        // leaves the store alone rather than take it over.
        if (::fchown(temp.fd(), info.st_uid, info.st_gid) != 0 || ::fchmod(temp.fd(), info.st_mode & 07777) != 0)
            return kErrorAccessDenied;
    } else if (::fchmod(temp.fd(), 0644) != 0) {
        return kErrorRegistryIoFailed;
    }
    if (!writeAll(temp.fd(), *replacement))
        return kErrorRegistryIoFailed;
    reached(StoreWriteStep::TempWritten);
    if (::fsync(temp.fd()) != 0)
        return kErrorRegistryIoFailed;
    reached(StoreWriteStep::TempSynced);
    if (::rename(temp.path().c_str(), path.c_str()) != 0)
        return errorFor(errno);
    temp.keep();
    reached(StoreWriteStep::Renamed);
    // The rename itself reaches the disk with the folder.
    const Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
    return kErrorSuccess;
}

} // namespace platform

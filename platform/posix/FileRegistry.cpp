#include "platform/posix/FileRegistry.h"

#include "platform/HeldRegistryKey.h"
#include "platform/posix/Descriptor.h"
#include "platform/regfile/RegFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace platform {
namespace {

constexpr const char* kDefaultStorePath = "/etc/zav/registry.reg";

// What reading the store gave: its bytes, or the error code and the system's reason.
struct StoreContent {
    std::uint32_t error = kErrorSuccess;
    std::string reason; // empty on success and for a missing store
    std::string bytes;
};

std::uint32_t errorFor(int error)
{
    return error == EACCES || error == EPERM ? kErrorAccessDenied : kErrorRegistryIoFailed;
}

StoreContent failed(int error)
{
    return {errorFor(error), std::generic_category().message(error), {}};
}

StoreContent readStore(const std::string& path)
{
    // O_NONBLOCK: a FIFO planted at the store's name must not block us; it is refused below.
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return {}; // a missing store is an empty registry
        return failed(errno);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return failed(errno);
    if (S_ISDIR(info.st_mode))
        return failed(EISDIR);
    if (!S_ISREG(info.st_mode)) // a FIFO or a device: its reads need not end
        return {kErrorRegistryIoFailed, "Not a regular file", {}};
    StoreContent content;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return failed(errno);
        if (got == 0)
            return content;
        content.bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

// What a key of the file holds, as an open key keeps it (names folded alike).
HeldRegistryKey::Values heldValues(const RegFile::Values& values)
{
    HeldRegistryKey::Values held;
    for (const auto& [name, value] : values)
        held.emplace(HeldRegistryKey::foldName(name), HeldValue{value.type, value.data});
    return held;
}

} // namespace

namespace {

const char* environmentPath()
{
    const char* path = std::getenv("ZAV_REGISTRY");
    return path != nullptr && *path != '\0' ? path : nullptr;
}

} // namespace

std::string FileRegistry::pathFromEnvironment()
{
    const char* path = environmentPath();
    return path != nullptr ? path : kDefaultStorePath;
}

FileRegistry FileRegistry::fromEnvironment()
{
    const char* path = environmentPath();
    return path != nullptr ? FileRegistry(path, true) : FileRegistry(kDefaultStorePath, false);
}

FileRegistry::FileRegistry(std::string storePath, bool namedByEnvironment)
    : storePath_(std::move(storePath)), namedByEnvironment_(namedByEnvironment)
{}

OpenedKey FileRegistry::openKey(std::string_view subKey, std::uint32_t)
{
    // One view of the registry, as the 32-bit program sees it: kKeyWow64_32Key changes nothing.
    const StoreContent content = readStore(storePath_);
    if (content.error != kErrorSuccess)
        return {nullptr, content.error};
    const RegFile file = RegFile::parse(content.bytes);
    const RegFile::Values* values = file.findKey(subKey);
    if (values == nullptr)
        return {nullptr, kErrorFileNotFound};
    return {std::make_unique<HeldRegistryKey>(heldValues(*values)), kErrorSuccess};
}

std::optional<SettingsFile> FileRegistry::settingsFile()
{
    // Present is whatever is at the name, readable or not: a store that cannot be read has a fault
    // of its own (storeFault), which says why.
    struct stat info {};
    const bool present = ::stat(storePath_.c_str(), &info) == 0 || (errno != ENOENT && errno != ENOTDIR);
    return SettingsFile{storePath_, namedByEnvironment_, present};
}

std::optional<StoreFault> FileRegistry::storeFault()
{
    StoreContent content = readStore(storePath_);
    if (content.error == kErrorSuccess)
        return std::nullopt;
    return StoreFault{storePath_, std::move(content.reason)};
}

} // namespace platform

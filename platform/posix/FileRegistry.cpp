#include "platform/posix/FileRegistry.h"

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

// An open key holds what its key held when it was opened, as a snapshot.
class FileRegistryKey final : public RegistryKey {
public:
    explicit FileRegistryKey(RegFile::Values values) : values_(std::move(values)) {}

    ValueQuery queryValueSize(std::string_view name) const override
    {
        const RegValue* value = find(name);
        if (value == nullptr)
            return {kErrorFileNotFound, kRegNone, 0};
        return {kErrorSuccess, value->type, static_cast<std::uint32_t>(value->data.size())};
    }

    ValueQuery queryValue(std::string_view name, std::span<std::uint8_t> buffer) const override
    {
        const RegValue* value = find(name);
        if (value == nullptr)
            return {kErrorFileNotFound, kRegNone, 0};
        const auto size = static_cast<std::uint32_t>(value->data.size());
        if (buffer.size() < value->data.size())
            return {kErrorMoreData, value->type, size};
        if (!value->data.empty())
            std::memcpy(buffer.data(), value->data.data(), value->data.size());
        return {kErrorSuccess, value->type, size};
    }

private:
    const RegValue* find(std::string_view name) const
    {
        const auto value = values_.find(RegFile::foldCase(name));
        return value == values_.end() ? nullptr : &value->second;
    }

    RegFile::Values values_;
};

} // namespace

std::string FileRegistry::pathFromEnvironment()
{
    const char* path = std::getenv("ZAV_REGISTRY");
    return path != nullptr && *path != '\0' ? path : kDefaultStorePath;
}

FileRegistry::FileRegistry(std::string storePath) : storePath_(std::move(storePath))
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
    return {std::make_unique<FileRegistryKey>(*values), kErrorSuccess};
}

std::optional<StoreFault> FileRegistry::storeFault()
{
    StoreContent content = readStore(storePath_);
    if (content.error == kErrorSuccess)
        return std::nullopt;
    return StoreFault{storePath_, std::move(content.reason)};
}

} // namespace platform

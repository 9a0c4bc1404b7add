#include "platform/posix/FileRegistry.h"

#include "platform/RegFile.h"
#include "platform/posix/StoreFile.h"

#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

constexpr const char* kDefaultStorePath = "/etc/zav/registry.reg";

// An open key holds what its key held when it was opened, as a snapshot; writes go to the file
// and into the snapshot.
class FileRegistryKey final : public RegistryKey {
public:
    FileRegistryKey(std::string storePath, std::string keyId, RegFile::Values values, bool writable)
        : storePath_(std::move(storePath)), keyId_(std::move(keyId)), values_(std::move(values)), writable_(writable)
    {
    }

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

    std::uint32_t setValue(std::string_view name, std::uint32_t type, std::span<const std::uint8_t> data) override
    {
        if (!writable_)
            return kErrorAccessDenied;
        const std::uint32_t error =
            StoreFile(storePath_).update([&](std::string_view current, std::optional<std::string>& replacement) {
                RegFile file = RegFile::parse(current);
                switch (file.setValue(keyId_, name, type, data)) {
                case RegFile::Edit::KeyMissing:
                    return kErrorKeyDeleted; // removed from the file since we opened it
                case RegFile::Edit::InvalidName:
                    return kErrorInvalidParameter;
                case RegFile::Edit::Changed:
                    replacement = file.bytes();
                    break;
                case RegFile::Edit::Unchanged:
                    break;
                }
                return kErrorSuccess;
            });
        if (error == kErrorSuccess)
            values_[RegFile::foldCase(name)] = RegValue{type, std::vector<std::uint8_t>(data.begin(), data.end())};
        return error;
    }

private:
    const RegValue* find(std::string_view name) const
    {
        const auto value = values_.find(RegFile::foldCase(name));
        return value == values_.end() ? nullptr : &value->second;
    }

    std::string storePath_;
    std::string keyId_;
    RegFile::Values values_;
    bool writable_;
};

} // namespace

std::string FileRegistry::pathFromEnvironment()
{
    const char* path = std::getenv("ZAV_REGISTRY");
    return path != nullptr && *path != '\0' ? path : kDefaultStorePath;
}

FileRegistry::FileRegistry(std::string storePath) : storePath_(std::move(storePath)) {}

OpenedKey FileRegistry::openKey(std::string_view subKey, std::uint32_t access)
{
    // One view of the registry, as the 32-bit program sees it: kKeyWow64_32Key changes nothing.
    const StoreContent content = StoreFile(storePath_).read();
    if (content.error != kErrorSuccess)
        return {nullptr, content.error};
    const RegFile file = RegFile::parse(content.bytes);
    const auto keyId = file.findKey(subKey);
    if (!keyId)
        return {nullptr, kErrorFileNotFound};
    return {std::make_unique<FileRegistryKey>(storePath_, *keyId, *file.values(*keyId), (access & kKeySetValue) != 0),
            kErrorSuccess};
}

OpenedKey FileRegistry::createKey(std::string_view subKey)
{
    std::string keyId;
    RegFile::Values values;
    const std::uint32_t error =
        StoreFile(storePath_).update([&](std::string_view current, std::optional<std::string>& replacement) {
            RegFile file = RegFile::parse(current);
            const RegFile::Edit edit = file.createKey(subKey, keyId);
            if (edit == RegFile::Edit::InvalidName)
                return kErrorInvalidParameter;
            if (edit == RegFile::Edit::Changed)
                replacement = file.bytes();
            values = *file.values(keyId);
            return kErrorSuccess;
        });
    if (error != kErrorSuccess)
        return {nullptr, error};
    return {std::make_unique<FileRegistryKey>(storePath_, std::move(keyId), std::move(values), true), kErrorSuccess};
}

} // namespace platform

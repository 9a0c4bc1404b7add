// The registry kept as one text file in the `.reg` export format (platform/regfile/RegFile.h), so
// that an administrator can edit it, or use a file exported from a Windows PC as it is. Every open reads the
// file afresh. The program only reads it: nothing of ours is ever written there.
#pragma once

#include "platform/Registry.h"

#include <string>

namespace platform {

class FileRegistry final : public Registry {
public:
    // Where the store is: the file that ZAV_REGISTRY names, else /etc/zav/registry.reg.
    static std::string pathFromEnvironment();
    // The store that pathFromEnvironment names, remembering whether ZAV_REGISTRY chose it.
    static FileRegistry fromEnvironment();

    // `namedByEnvironment`: ZAV_REGISTRY chose the path, which the advice on a missing file says.
    explicit FileRegistry(std::string storePath, bool namedByEnvironment = false);
    const std::string& storePath() const { return storePath_; }

    // kErrorAccessDenied when the store may not be read, kErrorRegistryIoFailed when it is no
    // ordinary file or reading it fails; a missing store is an empty registry.
    OpenedKey openKey(std::string_view subKey, std::uint32_t access) override;
    // The store's path and the system's reason when it exists but cannot be read.
    std::optional<StoreFault> storeFault() override;
    // Every key lives in the one file.
    std::string location(std::string_view) const override { return storePath_; }
    std::optional<SettingsFile> settingsFile() override;

private:
    std::string storePath_;
    bool namedByEnvironment_ = false;
};

} // namespace platform

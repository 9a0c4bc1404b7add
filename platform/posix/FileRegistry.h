// The registry kept as one text file in the `.reg` export format (platform/RegFile.h), so that an
// administrator can edit it, or use a file exported from a Windows PC as it is. Every open reads the
// file afresh; every write goes through StoreFile's lock and atomic rename.
#pragma once

#include "platform/Registry.h"

#include <string>

namespace platform {

class FileRegistry final : public Registry {
public:
    // Where the store is: the file that ZAV_REGISTRY names, else /etc/zav/registry.reg.
    static std::string pathFromEnvironment();

    explicit FileRegistry(std::string storePath);
    const std::string& storePath() const { return storePath_; }

    OpenedKey openKey(std::string_view subKey, std::uint32_t access) override;
    OpenedKey createKey(std::string_view subKey) override;

private:
    std::string storePath_;
};

} // namespace platform

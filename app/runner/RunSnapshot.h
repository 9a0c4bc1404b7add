// What a run reads of this PC, read once: the settings in the registry store and this PC's
// addresses. The tests of one run each ask for them (the settings test, the hub test, the
// transport of the firewall test and of the scan); they all see the same snapshot, and the store
// file and the interface list are read once instead of once per test. The run session forgets the
// snapshot before every run, so that a run sees what changed since the one before.
#pragma once

#include "platform/HostAddresses.h"
#include "platform/Registry.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace app {

// Each key comes from its first open in the run; the program only reads the registry, so nothing
// of the run can make the snapshot stale.
class SnapshotRegistry final : public platform::Registry {
public:
    explicit SnapshotRegistry(platform::Registry& store) : store_(store) {}

    platform::OpenedKey openKey(std::string_view subKey, std::uint32_t access) override;
    // Asked of the store once, as each key is.
    std::optional<platform::StoreFault> storeFault() override;
    bool viewsDiffer() const override { return store_.viewsDiffer(); }
    std::string location(std::string_view subKey) const override { return store_.location(subKey); }
    // Looked at afresh each time: it is asked once a run, after the run.
    std::optional<platform::SettingsFile> settingsFile() override { return store_.settingsFile(); }
    // The next open of each key reads the store again.
    void forget();

private:
    struct Snapshot {
        std::shared_ptr<const platform::RegistryKey> key; // empty when the open failed
        std::uint32_t error = platform::kErrorSuccess;
    };
    platform::Registry& store_;
    std::mutex mutex_;
    std::map<std::string, Snapshot> keys_;                     // by key path, folded to lower case, and view
    std::optional<std::optional<platform::StoreFault>> fault_; // once asked: the store's fault, if any
};

class SnapshotHostAddresses final : public platform::HostAddresses {
public:
    explicit SnapshotHostAddresses(const platform::HostAddresses& system) : system_(system) {}
    std::vector<std::uint32_t> lookup() const override;
    // The next lookup asks the system again.
    void forget();

private:
    const platform::HostAddresses& system_;
    mutable std::mutex mutex_;
    mutable std::optional<std::vector<std::uint32_t>> addresses_;
};

} // namespace app

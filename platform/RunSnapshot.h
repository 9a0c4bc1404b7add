// What a run reads of this PC, read once: the settings in the registry store and this PC's
// addresses. The tests of one run each ask for them (the settings test, the hub test, the
// transport of the firewall test and of the scan); they all see the same snapshot, and the store
// file and the interface list are read once instead of once per test. A front end that runs the
// tests again makes new snapshots for every run, so that it sees what changed in between.
#pragma once

#include "platform/HostAddresses.h"
#include "platform/Registry.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform {

// Each key comes from its first open in the run; the program only reads the registry, so nothing
// of the run can make the snapshot stale.
class SnapshotRegistry final : public Registry {
public:
    explicit SnapshotRegistry(Registry& store) : store_(store) {}

    OpenedKey openKey(std::string_view subKey, std::uint32_t access) override;
    std::optional<StoreFault> storeFault() override { return store_.storeFault(); }
    bool viewsDiffer() const override { return store_.viewsDiffer(); }

private:
    struct Snapshot {
        std::shared_ptr<const RegistryKey> key; // empty when the open failed
        std::uint32_t error = kErrorSuccess;
    };
    Registry& store_;
    std::mutex mutex_;
    std::map<std::string, Snapshot> keys_; // by key path, folded to lower case, and view
};

class SnapshotHostAddresses final : public HostAddresses {
public:
    explicit SnapshotHostAddresses(const HostAddresses& system) : system_(system) {}
    std::vector<std::uint32_t> lookup() const override;

private:
    const HostAddresses& system_;
    mutable std::mutex mutex_;
    mutable std::optional<std::vector<std::uint32_t>> addresses_;
};

} // namespace platform

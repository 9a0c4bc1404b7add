// The registry store's file on disk: read whole, and rewritten atomically under a lock so that
// two writers never lose each other's changes and a writer killed half-way leaves the old file.
//
// A write takes an exclusive lock on "<store>.lock" beside the store, reads the store afresh,
// lets the caller edit its bytes, writes them to a temporary file beside the store with the
// store's owner and mode, syncs it and renames it over the store. A write that changes nothing
// leaves the store untouched. Results are Windows error codes (platform/RegistryCodes.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct StoreContent {
    std::uint32_t error = 0; // kErrorAccessDenied when the store may not be read
    bool exists = false;     // a missing store reads as empty bytes
    std::string bytes;
};

// The points a write passes, in order; a test stops a writer at one of them.
enum class StoreWriteStep { LockHeld, TempCreated, TempWritten, TempSynced, Renamed };

class StoreFile {
public:
    // Gives an error code, or success with the new bytes in `replacement` (none: no change).
    using Edit = std::function<std::uint32_t(std::string_view current, std::optional<std::string>& replacement)>;
    using StepHook = std::function<void(StoreWriteStep)>;

    explicit StoreFile(std::string path);

    StoreContent read() const;
    std::uint32_t update(const Edit& edit) const;

    // How long a write waits for another writer to finish before it fails with kErrorTimeout.
    void setLockWait(std::chrono::milliseconds wait) { lockWait_ = wait; }
    void setStepHook(StepHook hook) { stepHook_ = std::move(hook); }

private:
    std::string path_;
    std::chrono::milliseconds lockWait_{5000};
    StepHook stepHook_;
};

} // namespace platform

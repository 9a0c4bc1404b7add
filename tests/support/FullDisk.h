// A file system that fills up, for tests of what a program does when a write fails for lack of
// space: a tiny tmpfs mounted in a private mount namespace of the test's own, so that neither the
// machine's disks nor other tests notice.
#pragma once

#include <filesystem>
#include <string>

namespace testing_support {

// Enters a private mount namespace and mounts a tmpfs of `bytes` (whole pages) at `folder`, for
// the object's life. Make it before starting threads.
class TinyFileSystem {
public:
    TinyFileSystem(const std::filesystem::path& folder, std::size_t bytes);
    ~TinyFileSystem();
    TinyFileSystem(const TinyFileSystem&) = delete;
    TinyFileSystem& operator=(const TinyFileSystem&) = delete;

    // Empty when it is mounted, otherwise why not (the test then skips).
    const std::string& failure() const { return failure_; }

private:
    std::filesystem::path folder_;
    std::string failure_;
};

// Writes a file of filler bytes in `folder` until the file system refuses more; true when it did
// refuse for lack of space (the file system is then full).
bool fillUp(const std::filesystem::path& folder);

} // namespace testing_support

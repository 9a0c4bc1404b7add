// A fresh temporary folder that only this user may enter, removed with everything in it when the
// object goes. A helper program runs in one so that the files it writes cannot overwrite the
// user's own, and so that a file read back afterwards was written by this run and nobody else.
#pragma once

#include <string>
#include <string_view>

namespace platform {

class PrivateFolder {
public:
    // Creates "<prefix>XXXXXX" (mode 0700) in $TMPDIR, or in /tmp when that is unset or relative.
    explicit PrivateFolder(std::string_view prefix);
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    bool isCreated() const { return !path_.empty(); }
    // The folder's absolute path; empty when it could not be created.
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

} // namespace platform

// Stand-ins for the port lister: small /bin/sh programs written into a test's folder, so that the
// port owner table is tested against real spawned programs and real files.
#pragma once

#include "TempDir.h"

#include <filesystem>
#include <string>
#include <sys/stat.h>

// Writes an executable script `name` into `dir` that runs `body` and returns its path.
inline std::string standInLister(const testing_support::TempDir& dir, const std::string& name, const std::string& body)
{
    const std::filesystem::path path = dir / name;
    testing_support::writeFile(path, "#!/bin/sh\n" + body + "\n");
    ::chmod(path.c_str(), 0755);
    return path.string();
}

// Points TMPDIR at a folder for the object's life, so a test sees the private folders made there.
class ScopedTmpDir {
public:
    explicit ScopedTmpDir(const std::filesystem::path& value)
    {
        if (const char* old = std::getenv("TMPDIR"))
            old_ = old;
        ::setenv("TMPDIR", value.c_str(), 1);
    }
    ~ScopedTmpDir()
    {
        if (!old_.empty())
            ::setenv("TMPDIR", old_.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    ScopedTmpDir(const ScopedTmpDir&) = delete;
    ScopedTmpDir& operator=(const ScopedTmpDir&) = delete;

private:
    std::string old_;
};

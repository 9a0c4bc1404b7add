// The private temporary folder and the reader of files that helper programs write.
#include "platform/InputFile.h"
#include "platform/PrivateFolder.h"

#include "OtherUser.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace {

using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

// Points TMPDIR at a folder for the object's life.
class ScopedTmpDir {
public:
    explicit ScopedTmpDir(const std::string& value)
    {
        if (const char* old = std::getenv("TMPDIR"))
            old_ = old;
        ::setenv("TMPDIR", value.c_str(), 1);
    }
    ~ScopedTmpDir()
    {
        if (old_)
            ::setenv("TMPDIR", old_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    ScopedTmpDir(const ScopedTmpDir&) = delete;
    ScopedTmpDir& operator=(const ScopedTmpDir&) = delete;

private:
    std::optional<std::string> old_;
};

TEST(PrivateFolder, IsAFreshFolderOnlyThisUserMayEnterUnderTmpdir)
{
    TempDir base;
    const ScopedTmpDir tmp(base.path().string());
    const platform::PrivateFolder first("sondrik-x-");
    const platform::PrivateFolder second("sondrik-x-");
    ASSERT_TRUE(first.isCreated());
    ASSERT_TRUE(second.isCreated());
    EXPECT_NE(first.path(), second.path());
    EXPECT_EQ(std::filesystem::path(first.path()).parent_path(), base.path());
    EXPECT_TRUE(std::filesystem::path(first.path()).filename().string().starts_with("sondrik-x-"));
    struct stat info {};
    ASSERT_EQ(::lstat(first.path().c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0700u);
}

TEST(PrivateFolder, GoesWithEverythingInItButNothingOutside)
{
    TempDir base;
    const ScopedTmpDir tmp(base.path().string());
    TempDir outside;
    writeFile(outside / "keep", "kept");
    std::string path;
    {
        const platform::PrivateFolder folder("sondrik-x-");
        path = folder.path();
        std::filesystem::create_directories(path + "/sub/deeper");
        writeFile(path + "/sub/deeper/file", "x");
        std::filesystem::create_directory_symlink(outside.path(), path + "/link");
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path)));
    EXPECT_EQ(readFile(outside / "keep"), "kept") << "the link was removed, not followed";
}

TEST(PrivateFolder, ARelativeTmpdirIsNotUsed)
{
    const ScopedTmpDir tmp("relative");
    const platform::PrivateFolder folder("sondrik-x-");
    ASSERT_TRUE(folder.isCreated());
    EXPECT_TRUE(folder.path().starts_with("/tmp/sondrik-x-"));
}

TEST(PrivateFolder, ReportsWhenItCannotBeCreated)
{
    const ScopedTmpDir tmp("/nonexistent-folder");
    const platform::PrivateFolder folder("sondrik-x-");
    EXPECT_FALSE(folder.isCreated());
    EXPECT_EQ(folder.path(), "");
}

TEST(InputFile, ReadsEveryByteOfARegularFile)
{
    TempDir dir;
    const std::string bytes = std::string("a\tb\r\n\0tail", 10) + std::string(100000, 'x');
    writeFile(dir / "f", bytes);
    EXPECT_EQ(platform::readInputFile((dir / "f").string()), bytes);
    writeFile(dir / "empty", "");
    EXPECT_EQ(platform::readInputFile((dir / "empty").string()), "");
}

TEST(InputFile, RefusesWhatIsNotARegularFileItMayRead)
{
    TempDir dir;
    writeFile(dir / "target", "secret");
    std::filesystem::create_symlink(dir / "target", dir / "link");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder");
    for (const char* name : {"missing", "link", "fifo", "folder"})
        EXPECT_FALSE(platform::readInputFile((dir / name).string()).has_value()) << name;
    EXPECT_FALSE(platform::readInputFile("/dev/zero").has_value()) << "a device has no end";
}

TEST(InputFile, AFileTheUserMayNotReadGivesNone)
{
    TempDir dir;
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    writeFile(dir / "f", "private");
    std::filesystem::permissions(dir / "f", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const auto read = testing_support::runAsOtherUser(
        [&dir] { return platform::readInputFile((dir / "f").string()).has_value() ? 1 : 0; });
    ASSERT_TRUE(read.has_value()) << "could not switch to another user";
    EXPECT_EQ(*read, 0);
}

} // namespace

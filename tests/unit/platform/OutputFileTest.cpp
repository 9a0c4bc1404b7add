#include "platform/OutputFile.h"

#include "FullDisk.h"
#include "OtherUser.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

TEST(OutputFile, ReplacesALongerFileEntirely)
{
    TempDir dir;
    writeFile(dir / "f", std::string(5000, 'x'));
    platform::OutputFile file((dir / "f").string());
    ASSERT_TRUE(file.isOpen());
    file.write("short");
    EXPECT_TRUE(file.close());
    EXPECT_EQ(readFile(dir / "f"), "short");
}

// Nothing of the folder's but the name changes: no file is left beside it, whatever happens.
std::vector<std::string> namesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

mode_t modeOf(const std::filesystem::path& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

TEST(OutputFile, ANewFileGetsTheUsualModeLessTheUmask)
{
    TempDir dir;
    const mode_t oldMask = ::umask(027);
    platform::OutputFile file((dir / "new").string());
    ::umask(oldMask);
    ASSERT_TRUE(file.isOpen());
    file.write("x");
    ASSERT_TRUE(file.close());
    EXPECT_EQ(modeOf(dir / "new"), 0640u);
}

TEST(OutputFile, TheNameKeepsWhatItHeldUntilTheCloseAndWithoutOne)
{
    TempDir dir;
    writeFile(dir / "f", "previous");
    {
        platform::OutputFile file((dir / "f").string());
        ASSERT_TRUE(file.isOpen());
        file.write(std::string(3 << 20, 'n')); // more than is kept in memory at once
        EXPECT_EQ(readFile(dir / "f"), "previous");
    } // gone without a close, as when a run ends by an exception
    EXPECT_EQ(readFile(dir / "f"), "previous");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"f"});
}

TEST(OutputFile, AReplacedFileKeepsItsModeAndOwner)
{
    TempDir dir;
    writeFile(dir / "f", "previous");
    ASSERT_EQ(::chmod((dir / "f").c_str(), 0604), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown((dir / "f").c_str(), testing_support::kNobody, testing_support::kNobody), 0);
    }
    platform::OutputFile file((dir / "f").string());
    ASSERT_TRUE(file.isOpen());
    file.write("new");
    ASSERT_TRUE(file.close());
    EXPECT_EQ(readFile(dir / "f"), "new");
    EXPECT_EQ(modeOf(dir / "f"), 0604u);
    struct stat info {};
    ASSERT_EQ(::stat((dir / "f").c_str(), &info), 0);
    if (root) {
        EXPECT_EQ(info.st_uid, testing_support::kNobody) << "root hands the report back to its owner";
        EXPECT_EQ(info.st_gid, testing_support::kNobody);
    }
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"f"});
}

// Root may write any file; a file nobody may write is still not replaced.
TEST(OutputFile, AFileWithoutWritePermissionIsRefusedForRootToo)
{
    TempDir dir;
    writeFile(dir / "f", "read-only");
    ASSERT_EQ(::chmod((dir / "f").c_str(), 0444), 0);
    platform::OutputFile file((dir / "f").string());
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.openError(), EACCES);
    EXPECT_EQ(readFile(dir / "f"), "read-only");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"f"});
}

// A disk that fills up while the file is written: the previous file stays, byte for byte.
TEST(OutputFile, AFullDiskLeavesThePreviousFileAsItWas)
{
    TempDir dir;
    const testing_support::TinyFileSystem disk(dir.path(), 64 * 1024);
    if (!disk.failure().empty())
        GTEST_SKIP() << disk.failure();
    const std::string previous(6000, 'p');
    writeFile(dir / "f", previous);
    writeFile(dir / "filler", std::string(40 * 1024, 'f')); // leaves room for less than the new file

    platform::OutputFile file((dir / "f").string());
    ASSERT_TRUE(file.isOpen());
    file.write(std::string(30 * 1024, 'n'));
    EXPECT_FALSE(file.close());
    EXPECT_EQ(file.error(), ENOSPC);
    EXPECT_EQ(readFile(dir / "f"), previous);
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"f", "filler"})) << "the temporary file is removed";
}

TEST(OutputFile, RefusesAPlantedSymbolicLinkAndLeavesItsTargetAlone)
{
    TempDir dir;
    writeFile(dir / "target", "precious");
    std::filesystem::create_symlink(dir / "target", dir / "f");
    platform::OutputFile file((dir / "f").string());
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.openError(), ELOOP);
    EXPECT_EQ(readFile(dir / "target"), "precious");
}

TEST(OutputFile, RefusesAFifoWithoutWaitingForAReader)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "f").c_str(), 0666), 0);
    platform::OutputFile file((dir / "f").string());
    EXPECT_FALSE(file.isOpen());
}

TEST(OutputFile, RefusesADirectory)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "f");
    platform::OutputFile file((dir / "f").string());
    EXPECT_FALSE(file.isOpen());
}

TEST(OutputFile, AFileTheUserMayNotWriteIsNotOpenedAndKeepsItsBytes)
{
    TempDir dir;
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    writeFile(dir / "f", "old");
    std::filesystem::permissions(dir / "f", std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                                std::filesystem::perms::others_read);
    const auto opened = testing_support::runAsOtherUser([&dir] {
        platform::OutputFile file((dir / "f").string());
        return file.isOpen() ? 1 : (file.openError() == EACCES ? 0 : 2);
    });
    ASSERT_TRUE(opened.has_value()) << "could not switch to another user";
    EXPECT_EQ(*opened, 0);
    EXPECT_EQ(readFile(dir / "f"), "old");
}

TEST(OutputFile, WriteFailuresAreRemembered)
{
    platform::OutputFile file("/dev/full");
    // /dev/full is a character device, so it is refused like every file that is not regular.
    EXPECT_FALSE(file.isOpen());
    file.write("x");
    EXPECT_TRUE(file.writeFailed());
    EXPECT_FALSE(file.close());
}

} // namespace

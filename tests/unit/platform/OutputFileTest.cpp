#include "platform/OutputFile.h"

#include "OtherUser.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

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

TEST(OutputFile, NewFileGetsMode0644)
{
    TempDir dir;
    const mode_t oldMask = ::umask(0);
    platform::OutputFile file((dir / "new").string());
    ::umask(oldMask);
    ASSERT_TRUE(file.isOpen());
    struct stat info {};
    ASSERT_EQ(::stat((dir / "new").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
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

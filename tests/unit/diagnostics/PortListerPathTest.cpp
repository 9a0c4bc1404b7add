// The port lister and the help pages are found beside the program in the build tree (an
// installation: tests/install).
#include "resources/Settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

TEST(PortListerPath, TheBuildTreesProgramFindsTheBuiltLister)
{
    const std::string lister = settings::portListerPathFor(SONDRIK_PROGRAM);
    EXPECT_TRUE(std::filesystem::equivalent(lister, SONDRIK_PORT_LISTER)) << lister;
}

TEST(PortListerPath, TheBuildTreesProgramFindsTheCopiedHelpPages)
{
    const std::string help = settings::helpPagesPathFor(SONDRIK_PROGRAM);
    EXPECT_TRUE(std::filesystem::equivalent(help, SONDRIK_HELP_PAGES)) << help;
}

TEST(PortListerPath, IsFoundFromTheRunningProgramsOwnFile)
{
    // This test program lies in the build tree, not in bin/: the path follows its own file.
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(length, 0);
    self[length] = '\0';
    EXPECT_EQ(settings::portListerPath(), settings::portListerPathFor(self));
    EXPECT_EQ(settings::helpPagesPath(), settings::helpPagesPathFor(self));
}

} // namespace

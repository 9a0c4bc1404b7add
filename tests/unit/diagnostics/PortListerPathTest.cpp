// The port lister and the help pages are found beside the program, in the build tree and in an
// installation alike.
#include "resources/Settings.h"

#include "Program.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using testing_support::TempDir;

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

TEST(PortListerPath, AnInstalledProgramFindsTheInstalledListerAndHelpPagesWhereverTheInstallationMoves)
{
    TempDir root;
    const auto installed = testing_support::runProgram(
        SONDRIK_CMAKE_COMMAND, {"--install", SONDRIK_BINARY_DIR, "--prefix", (root / "first").string()});
    ASSERT_EQ(installed.exitStatus, 0) << installed.out << installed.err;
    for (const char* prefix : {"first", "moved"}) {
        const std::filesystem::path program = root / prefix / "bin" / "sondrik";
        ASSERT_TRUE(std::filesystem::exists(program)) << program;
        const std::string lister = settings::portListerPathFor(program.string());
        EXPECT_EQ(::access(lister.c_str(), X_OK), 0) << lister;
        EXPECT_EQ(lister.find("/first/") == std::string::npos, std::string(prefix) == "moved") << lister;
        const std::filesystem::path help = settings::helpPagesPathFor(program.string());
        for (const char* page : {"broadcast.html", "listenon.html", "listento.html", "hub.html", "firewall.html", "apps.html"})
            EXPECT_TRUE(std::filesystem::is_regular_file(help / page)) << (help / page);
        EXPECT_EQ(help.string().find("/first/") == std::string::npos, std::string(prefix) == "moved") << help;
        if (std::string(prefix) == "first")
            std::filesystem::rename(root / "first", root / "moved");
    }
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

// An installed program finds its port lister and help pages beside itself, wherever the
// installation is moved.
#include "resources/Settings.h"

#include "Program.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

using testing_support::TempDir;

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
        for (const char* page :
             {"broadcast.html", "listenon.html", "listento.html", "hub.html", "firewall.html", "apps.html"})
            EXPECT_TRUE(std::filesystem::is_regular_file(help / page)) << (help / page);
        EXPECT_EQ(help.string().find("/first/") == std::string::npos, std::string(prefix) == "moved") << help;
        if (std::string(prefix) == "first")
            std::filesystem::rename(root / "first", root / "moved");
    }
}

} // namespace

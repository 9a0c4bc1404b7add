// Addresses and paths that this installation chooses rather than the Zav network.
// They live together here so that a packager changes them in one place.
#pragma once

#include <string>
#include <string_view>

// As macros too, because the text table joins them to its literals at compile time.
#define SONDRIK_UPDATE_SITE_ADDRESS "https://updates.example.org/"
#define SONDRIK_HUB_INSTALLER_ADDRESS "https://zav.example.org/downloads/zav-hub-setup.exe"
#define SONDRIK_MERROW_PAGE_ADDRESS "https://merrow.example.org/"

namespace settings {

// Where the operating system's updates come from; ends texts 152 and 153.
inline constexpr std::string_view updateSiteAddress = SONDRIK_UPDATE_SITE_ADDRESS;
// Target of the hub test's Download link.
inline constexpr std::string_view hubInstallerAddress = SONDRIK_HUB_INSTALLER_ADDRESS;
// The sibling product's page; ends text 167.
inline constexpr std::string_view merrowPageAddress = SONDRIK_MERROW_PAGE_ADDRESS;

// The port-listing program that names the holder of a port. It is installed with sondrik, as
// <prefix>/libexec/sondrik/portlist beside <prefix>/bin/sondrik (the build tree has the same
// layout), and found from the running program's own file, whatever the working directory.
std::string portListerPath();
// Where the lister lies for a program file at `programPath`.
std::string portListerPathFor(const std::string& programPath);

// The folder of the help pages that the report's links name (broadcast.html, hub.html, ...),
// installed as <prefix>/share/sondrik/help and found from the running program's file the same way.
std::string helpPagesPath();
// Where the help pages lie for a program file at `programPath`.
std::string helpPagesPathFor(const std::string& programPath);

} // namespace settings

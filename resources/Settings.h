// Addresses and paths that this installation chooses rather than the Zav network.
// They live together here so that a packager changes them in one place.
#pragma once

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

} // namespace settings
